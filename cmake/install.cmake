# Installation: the programs to bin/, a manual page per program to share/man/man1/ (man/,
# gzipped), the examples, README, copyright (the licence, machine-readable), changelog and the
# JSON Schema of tmomview --json to
# share/doc/tmom-generators/; and the Debian package (cpack -G DEB; scripts/package.sh makes it
# with Debian's build flags).  Every program of TMOM_BUILD_PROGRAMS that has a target is
# covered, so a new program needs no rule of its own: only its man/<program>.roff sections.
set(TMOM_PACKAGE tmom-generators)
# The documentation folder is named after the package (unless given with -DCMAKE_INSTALL_DOCDIR).
if(NOT CMAKE_INSTALL_DOCDIR)
  set(CMAKE_INSTALL_DOCDIR share/doc/${TMOM_PACKAGE})
endif()
include(GNUInstallDirs)
find_program(TMOM_GZIP gzip DOC "gzip, for the manual pages and the changelog")
if(NOT TMOM_GZIP)
  message(FATAL_ERROR "gzip not found")
endif()
set(maintainer "tmom generators authors <maintainers@tmom-generators.example.org>")
set(TMOM_DEB_MAINTAINER "${maintainer}" CACHE STRING
    "Maintainer field of the Debian package and its changelog (Name <address>)")
if(TMOM_DEB_MAINTAINER STREQUAL "The tmom generators authors")  # the former default, without address
  set_property(CACHE TMOM_DEB_MAINTAINER PROPERTY VALUE "${maintainer}")
endif()
if(NOT TMOM_DEB_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "TMOM_DEB_MAINTAINER must be 'Name <address>', not '${TMOM_DEB_MAINTAINER}'"
                      " (-DTMOM_DEB_MAINTAINER=\"Name <address>\")")
endif()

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

# The copyright file in Debian's machine-readable format, with the licence text of LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
set(holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^[^\n]*\n\n[^\n]*\n\n" "" terms "${licence}")  # the title and copyright lines
string(STRIP "${terms}" terms)
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REGEX REPLACE "\n" "\n " terms "${terms}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/doc/copyright CONTENT
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${TMOM_PACKAGE}

Files: *
Copyright: ${holder}
License: Expat
 ${terms}
")
# The changelog, in Debian's format and gzipped as Debian wants it (-n: no name, no time).
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.gz
                   COMMAND ${TMOM_GZIP} -9nkf ${PROJECT_BINARY_DIR}/doc/changelog
                   DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog VERBATIM)
add_custom_target(doc_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/doc/copyright
              ${PROJECT_BINARY_DIR}/doc/changelog.gz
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
set(CPACK_PACKAGE_NAME ${TMOM_PACKAGE})
set(CPACK_PACKAGE_VENDOR "The tmom generators authors")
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
# Stripped as Debian strips (cmake/debian/strip.cmake), by the toolchain's strip.
set(CPACK_TMOM_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/strip.cmake)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB)
include(CPack)
