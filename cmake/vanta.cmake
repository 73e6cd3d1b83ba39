# Helpers shared by every folder's CMakeLists.txt.

# vanta_tests(<target> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable whose cases ctest runs one by one.
function(vanta_tests target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Tests may read the text sources of the tree; nothing else is told where they are.
  target_compile_definitions(${target} PRIVATE VANTA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # A lower library reaches an upper one only through the entries the upper one fills when it
  # loads: keep every library named loaded even when the test itself uses none of its symbols.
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

# The layers of the libraries, bottom (1) to top: a library links only libraries of lower
# layers, so no call goes up except through an interface the upper library fills when it loads.
# Every shared library of the build has a layer here.
set(VANTA_LAYERS
  platform_win=1 platform_gfx=1 rt_string=1
  rt_globals=2 platform_ui=2 rt_using=2 rt_run=2 platform_print=2
  rt_seqfiles=2 rt_probe=2 rt_basic=2
  rt_error=3 rt_menu=3
  rt_sysbase=4 rt_runtime=4
  rt_sitecode=5
  rt_field=5 host_services=5
  rt_database=6
  rt_userprefs=7
  rt_access=8 rt_screenmods=8 rt_taxrate=8
  rt_workspace=9 biz_cardpay=9
  record=10 biz_withhold=10
  rt_index=11 rt_exchange=11 biz_seedget=11
  rt_search=11
  rt_transact=12
  screen=13
  input=14
  get=15 printers=15 rptrun=15
  host_window=16 report_programs=16 report_script=16
  host_session=17
  demo_company_lib=18)

# vanta_check_layers(): fails the configuration on a link against a library of the same or a
# higher layer, naming both, and on a shared library without a layer.
function(vanta_check_layers)
  foreach(entry ${VANTA_LAYERS})
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 name)
    list(GET pair 1 level)
    set(layer_${name} ${level})
  endforeach()
  set(dirs ${CMAKE_SOURCE_DIR})
  set(targets)
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    get_property(own DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND dirs ${sub})
    list(APPEND targets ${own})
  endwhile()
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" AND NOT DEFINED layer_${t})
      message(FATAL_ERROR "layers: the shared library ${t} has no layer in VANTA_LAYERS (cmake/vanta.cmake)")
    endif()
    if(NOT DEFINED layer_${t})
      continue()
    endif()
    get_target_property(links ${t} LINK_LIBRARIES)
    foreach(dep ${links})
      if(DEFINED layer_${dep} AND NOT layer_${dep} LESS layer_${t})
        message(FATAL_ERROR "layers: ${t} (layer ${layer_${t}}) links ${dep} (layer ${layer_${dep}}); "
          "a library links only libraries of lower layers: call up through an interface that ${dep} fills when it loads")
      endif()
    endforeach()
  endforeach()
endfunction()
