# kiss_add_program(<program>
#   LIBRARY <library>          the program's library, e.g. kiss_cellconv
#   SOURCES <file>...          everything but main.cc, in the library
#   [LINK <item>...]           what the library links besides formats/ and common/
#                              (public unless a PRIVATE keyword comes first)
#   [TESTS <file>...])         unit tests beside the sources, one test binary
#
# Each program folder is one static library that the program (main.cc alone)
# and the folder's unit tests link. The program is linked with
# KISS_PROGRAM_LINK_OPTIONS (the C++ run-time libraries linked in, see the
# top CMakeLists.txt); the tests as usual. The program is installed and named
# in the global property KISS_PROGRAMS, from which the packages and the tests
# of the installed programs take them (cmake/KissPackage.cmake). The test
# binary, named after the folder (cellconv_test), is registered with CTest
# test by test when tests are built.
function(kiss_add_program program)
  cmake_parse_arguments(ARG "" "LIBRARY" "SOURCES;LINK;TESTS" ${ARGN})
  if(NOT ARG_LIBRARY OR NOT ARG_SOURCES)
    message(FATAL_ERROR "kiss_add_program(${program}) needs LIBRARY and SOURCES")
  endif()

  add_library(${ARG_LIBRARY} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_LIBRARY} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${ARG_LIBRARY} PUBLIC kiss_formats kiss_common ${ARG_LINK})

  add_executable(${program} main.cc)
  target_link_libraries(${program} PRIVATE ${ARG_LIBRARY})
  target_link_options(${program} PRIVATE ${KISS_PROGRAM_LINK_OPTIONS})
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY KISS_PROGRAMS ${program})

  if(KISS_BUILD_TESTS AND ARG_TESTS)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    add_executable(${folder}_test ${ARG_TESTS})
    target_link_libraries(${folder}_test PRIVATE ${ARG_LIBRARY} kiss_test_support GTest::gtest_main)
    gtest_discover_tests(${folder}_test)
  endif()
endfunction()
