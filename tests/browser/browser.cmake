# The pages of tmomview --html in headless Chromium, driven by puppeteer-core
# (check_pages.js): every example, and the 9,999-element array of bench/.  Node and
# Chromium come from Debian (scripts/setup.sh installs them), puppeteer-core from npm
# (the test installs it into the build folder).  Skipped, with a line saying why,
# where there is no Chromium (TMOM_CHROMIUM names another), no node, or no three.js
# in this build.
find_program(TMOM_NODE NAMES node nodejs)
foreach(what examples large)
  if(TMOM_NODE)
    add_test(NAME tmomview_browser_${what}
      COMMAND ${TMOM_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/browser/check_pages.js ${what}
        --bin ${CMAKE_BINARY_DIR}/bin --source ${CMAKE_SOURCE_DIR} --out ${CMAKE_BINARY_DIR}/browser/${what})
  else()
    add_test(NAME tmomview_browser_${what}
      COMMAND sh -c "echo 'SKIP: no node to drive the browser: install Debian nodejs (scripts/setup.sh does)'; exit 77")
  endif()
  set_tests_properties(tmomview_browser_${what} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 900)
  # The large array's 10 s are measured while no other test runs.
  if(what STREQUAL "large")
    set_tests_properties(tmomview_browser_${what} PROPERTIES RUN_SERIAL TRUE)
  endif()
endforeach()
