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
# Every library of the build (shared, static or module) has a layer here.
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
  draw=13
  input=14
  screen=15
  get=16 printers=16 rptrun=16
  host_window=17 report_script=17
  # What several programs share, and the statements' core the report programs print through.
  programs_common=17 purchase_records=17 finstmt_core=17
  host_session=18
  # The screen programs: each program's core, then the module built on it.
  billing_core=18 sales_core=18 journal_core=18 payroll_core=18
  paybatch_core=18 purchinv_core=18 purchord_core=18 rptforms_core=18 finstmt=18 rates=18
  boxinv_core=19 ordbatch_core=19 seedinv_core=19 job_core=19 purbatch_core=19
  billing=19 ordering=19 quote=19 journal=19 payroll=19 paybatch=19 purchinv=19
  purchord=19 rptforms=19
  # The report programs read the invoice and order records the programs below them define.
  report_programs=19
  boxinv=20 ordbatch=20 seedinv=20 job=20 purbatch=20 timecard_core=20
  timecard=21
  demo_company_lib=20
  # The fixtures the tests of several folders share, above all they stand on.
  testsupport=21 testsupport_gfx=21 testsupport_ui=21 testsupport_print=21
  testsupport_record=22 testsupport_screen_text=22 testsupport_report=22
  testsupport_screen=23 testsupport_seed=23 testsupport_demo_commands=23
  testsupport_screen_steps=23 testsupport_company_session=23
  testsupport_names=24
  testsupport_invoice=25)

# vanta_check_layers(): fails the configuration, naming all it found, on
# - a library (shared, static or module) without a layer; a library built only from tests/
#   sources (a stand-in module of a test) needs none;
# - a library linking a library of the same or a higher layer;
# - a source or header of a library including a header of a library of the same or a higher
#   layer (a header belongs to the lowest library built from its folder, or from the nearest
#   folder above it);
# - any file including a header of another folder's tests/, or a test compiling another
#   folder's test sources: what tests of several folders share lives in testsupport/.
function(vanta_check_layers)
  set(faults)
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
  # The sources of each target, as absolute paths; which targets are libraries with a layer and
  # which folders they own; the folders the build looks for headers in.
  set(libraries)
  set(tests)
  set(include_dirs ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/common)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    get_target_property(sdir ${t} SOURCE_DIR)
    set(abs)
    set(only_tests TRUE)
    foreach(src ${srcs})
      if(src MATCHES "^\\$<" OR NOT src MATCHES "\\.(cpp|c|h)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${sdir} NORMALIZE OUTPUT_VARIABLE src)
      list(APPEND abs ${src})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      if(NOT "/${rel}" MATCHES "/tests/")
        set(only_tests FALSE)
      endif()
    endforeach()
    set(srcs_${t} ${abs})
    get_target_property(incs ${t} INCLUDE_DIRECTORIES)
    foreach(inc ${incs})
      if(NOT inc MATCHES "^\\$<" AND inc MATCHES "^${CMAKE_SOURCE_DIR}/")
        list(APPEND include_dirs ${inc})
      endif()
    endforeach()
    if(type STREQUAL "EXECUTABLE")
      if(only_tests AND abs)
        list(APPEND tests ${t})
      endif()
      continue()
    endif()
    if(only_tests)
      continue()
    endif()
    if(NOT DEFINED layer_${t})
      list(APPEND faults "the library ${t} has no layer in VANTA_LAYERS")
      continue()
    endif()
    list(APPEND libraries ${t})
    foreach(src ${abs})
      cmake_path(GET src PARENT_PATH d)
      if(NOT DEFINED owner_${d} OR layer_${t} LESS layer_${owner_${d}})
        set(owner_${d} ${t})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES include_dirs)

  foreach(t ${libraries})
    get_target_property(links ${t} LINK_LIBRARIES)
    foreach(dep ${links})
      if(DEFINED layer_${dep} AND NOT layer_${dep} LESS layer_${t})
        list(APPEND faults "${t} (layer ${layer_${t}}) links ${dep} (layer ${layer_${dep}}): a library links only libraries of lower layers: call up through an interface that ${dep} fills when it loads")
      endif()
    endforeach()
  endforeach()

  # The files to read: each library's sources and the headers beside them; each test's sources
  # and the headers of its tests/ folder.
  set(read)
  foreach(t ${libraries} ${tests})
    set(files ${srcs_${t}})
    foreach(src ${srcs_${t}})
      cmake_path(GET src PARENT_PATH d)
      if(NOT DEFINED globbed_${d})
        set(globbed_${d} TRUE)
        file(GLOB headers ${d}/*.h)
        list(APPEND files ${headers})
      endif()
    endforeach()
    foreach(f ${files})
      if(NOT DEFINED reader_${f})
        set(reader_${f} ${t})
        list(APPEND read ${f})
      endif()
    endforeach()
  endforeach()

  foreach(f ${read})
    set(t ${reader_${f}})
    cmake_path(GET f PARENT_PATH fdir)
    set(home_tests "")
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${fdir})
    if("/${rel}/" MATCHES "^(.*)/tests/")
      set(home_tests ${CMAKE_MATCH_1})
    endif()
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX MATCH "\"([^\"]+)\"" quoted "${line}")
      set(name ${CMAKE_MATCH_1})
      set(found)
      foreach(base ${fdir} ${include_dirs})
        if(EXISTS ${base}/${name} AND NOT IS_DIRECTORY ${base}/${name})
          cmake_path(ABSOLUTE_PATH name BASE_DIRECTORY ${base} NORMALIZE OUTPUT_VARIABLE found)
          break()
        endif()
      endforeach()
      if(NOT found)
        continue()
      endif()
      cmake_path(GET found PARENT_PATH hdir)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${hdir})
      string(REPLACE "${CMAKE_SOURCE_DIR}/" "" shown_f ${f})
      string(REPLACE "${CMAKE_SOURCE_DIR}/" "" shown_h ${found})
      if("/${rel}/" MATCHES "^(.*)/tests/" AND NOT CMAKE_MATCH_1 STREQUAL "${home_tests}")
        list(APPEND faults "${shown_f} includes ${shown_h}, a header of another folder's tests: what the tests of several folders share belongs in testsupport/")
      endif()
      # A folder's own headers are its own, whichever of its libraries a file is read for.
      if(NOT DEFINED layer_${t} OR hdir STREQUAL fdir)
        continue()
      endif()
      set(d ${hdir})
      while(NOT DEFINED owner_${d} AND d MATCHES "^${CMAKE_SOURCE_DIR}/.")
        cmake_path(GET d PARENT_PATH d)
      endwhile()
      if(NOT DEFINED owner_${d})
        continue()
      endif()
      set(owner ${owner_${d}})
      if(NOT owner STREQUAL t AND NOT layer_${owner} LESS layer_${t})
        list(APPEND faults "${shown_f} (${t}, layer ${layer_${t}}) includes ${shown_h} (${owner}, layer ${layer_${owner}}): a library includes only headers of lower layers and common/")
      endif()
    endforeach()
  endforeach()

  foreach(t ${tests})
    list(GET srcs_${t} 0 first)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${first})
    string(REGEX MATCH "^(.*)/tests/" home "/${rel}")
    foreach(src ${srcs_${t}})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      string(REGEX MATCH "^(.*)/tests/" m "/${rel}")
      if(NOT m STREQUAL home)
        string(REPLACE "${CMAKE_SOURCE_DIR}/" "" shown ${src})
        list(APPEND faults "the test ${t} compiles ${shown}, a test source of another folder: what the tests of several folders share belongs in testsupport/")
      endif()
    endforeach()
  endforeach()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "layers (cmake/vanta.cmake):\n  ${text}")
  endif()
endfunction()
