# project_module(<folder-name>)
#   Builds <folder>/src/*.cpp into a static PIC library named after the folder
#   with '-' turned into '_' (vellicor-core -> vellicor_core), exporting
#   <folder>/include. Header-only modules become INTERFACE libraries.
function(project_module folder)
  string(REPLACE "-" "_" target ${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} PUBLIC project_common PRIVATE project_warnings)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE project_common)
  endif()
endfunction()

# project_module_tests(<target> [LIBS ...])
#   Builds <folder>/tests/*.cpp into one GoogleTest program <target>_tests and
#   registers it with CTest, test by test.
function(project_module_tests target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target}_tests ${sources})
  target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_LIBS} project_test_support GTest::gtest GTest::gtest_main project_warnings)
  gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 600)
endfunction()
include(GoogleTest)
