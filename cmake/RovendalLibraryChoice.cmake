# rovendal_library_choice(NAME SHARED <imported targets...> STATIC <archive file names...>)
# Defines rovendal_<NAME>, which the modules link in place of a system library: the shared library,
# or its static archives for a target whose ROVENDAL_STATIC_LIBRARIES property is on (the program).
# A static link keeps the shared targets' include folders and compile options. When an archive is
# not installed, every target links the shared library. The archives' file names gather in the
# global property ROVENDAL_STATIC_ARCHIVES, for the program to keep their symbols to itself.
function(rovendal_library_choice name)
  cmake_parse_arguments(ARG "" "" "SHARED;STATIC" ${ARGN})
  add_library(rovendal_${name} INTERFACE)
  set(archives)
  foreach(archive IN LISTS ARG_STATIC)
    string(MAKE_C_IDENTIFIER "ROVENDAL_ARCHIVE_${archive}" variable)
    find_library(${variable} ${archive})
    if(NOT ${variable})
      target_link_libraries(rovendal_${name} INTERFACE ${ARG_SHARED})
      return()
    endif()
    list(APPEND archives ${${variable}})
  endforeach()
  set(static "$<BOOL:$<TARGET_PROPERTY:ROVENDAL_STATIC_LIBRARIES>>")
  target_link_libraries(rovendal_${name} INTERFACE
                        "$<IF:${static},${archives};${CMAKE_DL_LIBS},${ARG_SHARED}>")
  foreach(shared IN LISTS ARG_SHARED)
    target_include_directories(rovendal_${name} INTERFACE
      "$<${static}:$<TARGET_PROPERTY:${shared},INTERFACE_INCLUDE_DIRECTORIES>>")
    target_compile_options(rovendal_${name} INTERFACE
      "$<${static}:$<TARGET_PROPERTY:${shared},INTERFACE_COMPILE_OPTIONS>>")
  endforeach()
  set_property(GLOBAL APPEND PROPERTY ROVENDAL_STATIC_ARCHIVES ${ARG_STATIC})
endfunction()
