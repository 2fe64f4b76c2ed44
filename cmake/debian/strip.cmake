# CPack pre-build script of the Debian package: strips the installed programs as Debian's own
# packages are stripped (debug symbols, the compiler's .comment and the .note section go), with
# the strip program of the build's toolchain.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_TMOM_STRIP}" --remove-section=.comment --remove-section=.note
                          --strip-unneeded "${program}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not strip ${program}")
  endif()
endforeach()
