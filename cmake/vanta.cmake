# Helpers shared by every folder's CMakeLists.txt.

# vanta_tests(<target> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable whose cases ctest runs one by one.
function(vanta_tests target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Tests may read the text sources of the tree; nothing else is told where they are.
  target_compile_definitions(${target} PRIVATE VANTA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # The run-time libraries call up into one another: keep every library named even when the
  # test itself uses none of its symbols, so that the upward references resolve.
  target_link_options(${target} PRIVATE -Wl,--no-as-needed)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# vanta_glob_library(<target> <SHARED|STATIC> <folder> [PARTS <subfolders...>] LIBS <targets...>)
# A library made of every .cpp of <folder> and of its PARTS subfolders (not its tests/), with
# the tests of <folder>/tests as <target>_tests.
function(vanta_glob_library target kind folder)
  cmake_parse_arguments(ARG "" "" "PARTS;LIBS;TEST_LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${folder}/*.cpp)
  foreach(part ${ARG_PARTS})
    file(GLOB part_srcs CONFIGURE_DEPENDS ${folder}/${part}/*.cpp)
    list(APPEND srcs ${part_srcs})
  endforeach()
  add_library(${target} ${kind} ${srcs})
  if(kind STREQUAL "SHARED")
    install(TARGETS ${target} LIBRARY DESTINATION lib)
  endif()
  target_link_libraries(${target} PUBLIC vanta_common ${ARG_LIBS} Threads::Threads)
  file(GLOB tests CONFIGURE_DEPENDS ${folder}/tests/*.cpp)
  if(tests)
    vanta_tests(${target}_tests SOURCES ${tests} LIBS ${target} ${ARG_TEST_LIBS})
  endif()
endfunction()
