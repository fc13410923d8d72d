# The packages of the suite, built by CPack from what `cmake --install` puts
# in place (scripts/package.sh runs `cpack -G DEB` in the build directory):
# every program of kiss_add_program in bin/, every manual page of man/ in
# share/man/man1, compressed in the package, and the README, the licence and
# the changelog in share/doc/KISS_PACKAGE_NAME/. Included at the end of the
# top CMakeLists.txt, when every program is known.
install(FILES README.md LICENSE CHANGELOG.md
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KISS_PACKAGE_NAME})

# The Windows zip is put together from the cross build's dist/ folder
# (scripts/package.sh --windows), not by CPack.
if(WIN32)
  return()
endif()

# The description lists every program with the line of its manual page's NAME
# section, so that a new program and its page join the package by themselves.
get_property(kiss_programs GLOBAL PROPERTY KISS_PROGRAMS)
set(kiss_program_lines "")
foreach(program IN LISTS kiss_programs)
  set(page ${PROJECT_SOURCE_DIR}/man/${program}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "${program} has no manual page man/${program}.1")
  endif()
  file(STRINGS ${page} name_line REGEX "^${program} \\\\- ")
  string(REPLACE "\\-" "-" name_line "${name_line}")
  list(APPEND kiss_program_lines "  ${name_line}")
endforeach()
list(JOIN kiss_program_lines "\n" kiss_program_lines)

set(CPACK_PACKAGE_NAME ${KISS_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The kiss_tools developers")
set(CPACK_PACKAGE_CONTACT "The kiss_tools developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prepare, check and draw the cells and palettes of KiSS paper dolls")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack puts the summary above it as the package's synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A KiSS paper doll is drawn from cells, pictures whose colour 0 is
transparent (.CEL files), and palettes, the tables of colours that the
cells' colour numbers refer to (.KCF files). These command-line programs
turn ordinary 16- and 256-colour BMP pictures into both, check what they
made and draw a doll into a PNG or onto the terminal:
${kiss_program_lines}
.
Each program has a manual page; the README in /usr/share/doc/${KISS_PACKAGE_NAME}
shows the whole workflow on an example.")

# The manual pages go into the package compressed, as Debian keeps them.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/KissCompressManuals.cmake)

include(CPack)
