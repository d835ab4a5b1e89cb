# rovendal_module(NAME DEPS <targets...>)
# Builds every .cpp in the current folder into the static library rovendal_<NAME>. Files ending in
# _linux.cpp are the Linux backend and are the only platform-specific ones built here.
function(rovendal_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "_win\\.cpp$")
  add_library(rovendal_${name} STATIC ${sources})
  target_include_directories(rovendal_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(rovendal_${name} PUBLIC ${ARG_DEPS})
endfunction()

# rovendal_tests(NAME DEPS <targets...>)
# Builds every *_test.cpp in the current folder into <NAME>_tests and registers each test case.
function(rovendal_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  add_executable(${name}_tests ${sources} ${ARG_EXTRA_SOURCES})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name}_tests PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
