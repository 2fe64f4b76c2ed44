# The parts of tmomview's HTML page, built into the model library: the page's layout,
# style and script from this folder, and three.js, which draws the model.
#
# three.js is taken from TMOM_THREE_JS when that names a file; else from Debian's
# libjs-three (/usr/share/javascript/three/three.min.js), else from npm's `three`
# installed into the source folder (node_modules/three/build/three.min.js or
# three.cjs).  It must be a build that fills `exports` or `module.exports` (the UMD
# and CommonJS builds, not the ES module) and hold the library itself: Debian's, or
# npm's up to 0.160 (later ones are ES modules only, their three.cjs a stub that
# loads another file; such a file is passed over).  Without it the programs build
# as ever and `tmomview --html` stops with one line saying that this build has no
# three.js.
set(TMOM_THREE_JS "" CACHE FILEPATH "three.js (UMD or CommonJS build) to inline into tmomview's HTML page")
set(tmom_three "${TMOM_THREE_JS}")
# Whether a file is a whole three.js that fills exports.
function(tmom_whole_three file out)
  set(${out} OFF PARENT_SCOPE)
  if(EXISTS "${file}")
    file(READ "${file}" text)
    string(FIND "${text}" "WebGLRenderer" renderer)
    string(FIND "${text}" "exports" exports)
    if(NOT renderer EQUAL -1 AND NOT exports EQUAL -1)
      set(${out} ON PARENT_SCOPE)
    endif()
  endif()
endfunction()
if(tmom_three)
  tmom_whole_three("${tmom_three}" whole)
  if(NOT whole)
    message(FATAL_ERROR "TMOM_THREE_JS names ${tmom_three}, which is no whole UMD or CommonJS build of three.js")
  endif()
else()
  foreach(candidate /usr/share/javascript/three/three.min.js
                    ${PROJECT_SOURCE_DIR}/node_modules/three/build/three.min.js
                    ${PROJECT_SOURCE_DIR}/node_modules/three/build/three.cjs
                    /usr/share/javascript/three/three.js)
    tmom_whole_three("${candidate}" whole)
    if(whole)
      set(tmom_three ${candidate})
      break()
    endif()
  endforeach()
endif()
if(tmom_three)
  message(STATUS "three.js for tmomview --html: ${tmom_three}")
else()
  message(WARNING "three.js not found (apt-get install libjs-three, or npm install three in the source "
                  "folder, or -DTMOM_THREE_JS=FILE): tmomview --html will say that this build cannot write pages")
endif()

set(tmom_html_dir ${CMAKE_CURRENT_SOURCE_DIR}/html)
set(tmom_html_cpp ${CMAKE_CURRENT_BINARY_DIR}/html_assets.cpp)
add_custom_command(OUTPUT ${tmom_html_cpp}
  COMMAND ${CMAKE_COMMAND} -DOUT=${tmom_html_cpp} -DLAYOUT=${tmom_html_dir}/page.html
          -DSTYLE=${tmom_html_dir}/page.css -DSCRIPT=${tmom_html_dir}/page.js "-DTHREE=${tmom_three}"
          -P ${tmom_html_dir}/embed.cmake
  DEPENDS ${tmom_html_dir}/embed.cmake ${tmom_html_dir}/page.html ${tmom_html_dir}/page.css
          ${tmom_html_dir}/page.js ${tmom_three}
  COMMENT "Building the parts of the HTML page into the model library"
  VERBATIM)
