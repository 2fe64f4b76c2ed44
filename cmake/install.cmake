# Installation: the programs to bin/, a manual page per program to share/man/man1/ (man/), the
# examples, README, licence and the JSON Schema of tmomview --json to share/doc/<project>/; and
# the Debian package (cpack -G DEB).
# Every program of TMOM_BUILD_PROGRAMS that has a target is covered, so a new program needs no
# rule of its own: only its man/<program>.roff sections.
include(GNUInstallDirs)

set(TMOM_PROGRAM_TARGETS "")
foreach(prog IN LISTS TMOM_BUILD_PROGRAMS)
  if(TARGET ${prog})
    list(APPEND TMOM_PROGRAM_TARGETS ${prog})
  endif()
endforeach()

# The programs alone, without the tests: cmake --build build --target programs
add_custom_target(programs DEPENDS ${TMOM_PROGRAM_TARGETS})

install(TARGETS ${TMOM_PROGRAM_TARGETS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The JSON Schema of the document that tmomview --json prints, for the scripts that read it.
install(FILES ${PROJECT_SOURCE_DIR}/docs/tmomview-report.schema.json DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_subdirectory(${PROJECT_SOURCE_DIR}/man ${PROJECT_BINARY_DIR}/man)

if(TMOM_TESTS)
  # Installs into a scratch prefix and runs every installed program on the installed examples.
  add_test(NAME install.prefix
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/install-test.sh ${PROJECT_BINARY_DIR}
                   ${PROJECT_BINARY_DIR}/install-test ${TMOM_PROGRAM_TARGETS})
endif()

# The Debian package.  dpkg-shlibdeps (package dpkg-dev) computes the dependencies.
set(CPACK_PACKAGE_NAME tmom-generators)
set(CPACK_PACKAGE_VENDOR "The tmom generators authors")
set(TMOM_DEB_MAINTAINER "The tmom generators authors" CACHE STRING
    "Maintainer field of the Debian package (Name <address>)")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TMOM_DEB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console generators of method-of-moments antenna models")
set(CPACK_PACKAGE_DESCRIPTION "Programs that ask a fixed series of questions, from the keyboard or
replayed from an answer file, and write the object text (TOR) and mesh files
of wire dipoles over ground planes, dipoles before corner reflectors, ground
plates under array elements, helix antennas and whole arrays for a
method-of-moments antenna analysis.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB)
include(CPack)
