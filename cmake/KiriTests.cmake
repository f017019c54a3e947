# kiri_add_tests(PREFIX LIBS lib... [GUI])
# One test program per *Test.cpp file of the calling folder, named
# PREFIX_File, so that each can be built and run on its own. GUI programs
# get moc and run on the offscreen platform. The programs made are left in
# KIRI_TEST_TARGETS for the caller's own additions.
function(kiri_add_tests prefix)
  cmake_parse_arguments(ARG "GUI" "" "LIBS" ${ARGN})
  # The tests run (and are listed) through env(1) with their environment:
  # a test property cannot carry two variables through gtest_discover_tests.
  set(launcher /usr/bin/env TZ=Asia/Tokyo)
  if(ARG_GUI)
    list(APPEND launcher QT_QPA_PLATFORM=offscreen)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  set(targets "")
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    set(target ${prefix}_${name})
    add_executable(${target} ${source})
    if(ARG_GUI)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} kiri_test_support GTest::gtest_main)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    list(APPEND targets ${target})
  endforeach()
  set(KIRI_TEST_TARGETS ${targets} PARENT_SCOPE)
endfunction()

# The Qt folders' tests: linked with QtTest and the libraries given, by
# default the whole application and the LZH library's internals (whose
# listing writer makes the listings they parse).
macro(kiri_add_gui_tests prefix)
  if(TARGET kiri_gui)
    find_package(Qt6 REQUIRED COMPONENTS Test)
    set(kiri_gui_test_libs ${ARGN})
    if(NOT kiri_gui_test_libs)
      set(kiri_gui_test_libs kiri_gui kiri_lha_internals)
    endif()
    kiri_add_tests(${prefix} GUI LIBS ${kiri_gui_test_libs} Qt6::Test)
  endif()
endmacro()
