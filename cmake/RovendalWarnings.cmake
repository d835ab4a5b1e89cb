# rovendal_warnings_as_errors(DIRECTORY)
# Turns warnings into errors for every target the project defines under DIRECTORY (the project's
# own code only). Third-party code reaches the build only through imported targets, whose headers
# CMake includes as system headers, so a warning inside them never stops the build.
option(ROVENDAL_WARNINGS_AS_ERRORS "Treat warnings in the project's own code as errors" ON)

function(rovendal_warnings_as_errors directory)
  if(NOT ROVENDAL_WARNINGS_AS_ERRORS)
    return()
  endif()
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    rovendal_warnings_as_errors(${subdirectory})
  endforeach()
endfunction()
