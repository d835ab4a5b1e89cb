# rovendal_system_sources(LIST_VAR)
# Leaves out of the list the other system's files: a file whose name ends in _linux or _win (before
# .cpp, or before _test.cpp for a test) belongs to that system only.
function(rovendal_system_sources list_var)
  set(sources ${${list_var}})
  if(WIN32)
    list(FILTER sources EXCLUDE REGEX "_linux(_test)?\\.cpp$")
  else()
    list(FILTER sources EXCLUDE REGEX "_win(_test)?\\.cpp$")
  endif()
  set(${list_var} ${sources} PARENT_SCOPE)
endfunction()

# rovendal_module(NAME DEPS <targets...>)
# Builds every .cpp in the current folder and its subfolders into the static library
# rovendal_<NAME>. A file whose name ends in _linux or _win belongs to that system only; the other
# system's files are left out, so a second backend sits beside the first without touching it.
function(rovendal_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  rovendal_system_sources(sources)
  if(NOT sources)
    add_library(rovendal_${name} INTERFACE)
    target_include_directories(rovendal_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(rovendal_${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(rovendal_${name} STATIC ${sources})
  target_include_directories(rovendal_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(rovendal_${name} PUBLIC ${ARG_DEPS})
endfunction()

# rovendal_tests(NAME DEPS <targets...>)
# Builds every *_test.cpp of this system in the current folder into <NAME>_tests, linked with the
# shared test helpers (tests/support), and registers each test case.
function(rovendal_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  rovendal_system_sources(sources)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources} ${ARG_EXTRA_SOURCES})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} rovendal_test_support GTest::gtest
                                              GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# rovendal_test_build_only(<files...>)
# Files of the current folder (a module's, built by rovendal_module) that only test builds compile:
# harnesses and fault injection that tests drive. A release build leaves them out, so none of their
# code reaches it; code that is always built reaches them only through `if constexpr (kTestBuild)`
# (base/test_hooks.h).
function(rovendal_test_build_only)
  if(NOT ROVENDAL_TESTING)
    foreach(file IN LISTS ARGN)
      set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file} PROPERTIES
                                  HEADER_FILE_ONLY ON)
    endforeach()
  endif()
endfunction()
