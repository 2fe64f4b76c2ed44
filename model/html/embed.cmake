# cmake -DOUT=file.cpp -DLAYOUT=.. -DSTYLE=.. -DSCRIPT=.. -DTHREE=.. -P embed.cmake
# Writes the C++ source of model::html_assets() with each file's bytes as an array.
# THREE may be empty (no three.js): html_available() is then false.
# A script (the page's own and three.js) may not hold "</script".
function(tmom_bytes name path script out)
  if(path)
    file(READ "${path}" text)
    string(TOLOWER "${text}" lower)
    string(FIND "${lower}" "</script" at)
    if(script AND NOT at EQUAL -1)
      message(FATAL_ERROR "${path} holds \"</script\", which would end its script element in the page")
    endif()
    file(READ "${path}" hex HEX)
  else()
    set(hex "")
  endif()
  string(LENGTH "${hex}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${hex}")
  set(${out} "const char ${name}[] = {${body}'\\0'};\nconstexpr std::size_t ${name}_SIZE = ${size};\n" PARENT_SCOPE)
endfunction()

tmom_bytes(LAYOUT "${LAYOUT}" OFF layout)
tmom_bytes(STYLE "${STYLE}" ON style)
tmom_bytes(SCRIPT "${SCRIPT}" ON script)
tmom_bytes(THREE "${THREE}" ON three)
if(THREE)
  set(available true)
else()
  set(available false)
endif()
file(WRITE "${OUT}.new" "// Made by model/html/embed.cmake from the page's files and three.js.
#include <cstddef>

#include \"html.h\"

namespace model {

namespace {
${layout}${style}${script}${three}}  // namespace

bool html_available() { return ${available}; }

const HtmlAssets& html_assets() {
  static const HtmlAssets assets{{LAYOUT, LAYOUT_SIZE}, {STYLE, STYLE_SIZE}, {SCRIPT, SCRIPT_SIZE}, {THREE, THREE_SIZE}};
  return assets;
}

}  // namespace model
")
file(RENAME "${OUT}.new" "${OUT}")
