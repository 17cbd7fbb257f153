# Pieces of the cross builds (cmake/cross/*.cmake toolchains, built on zig)
# that must live in the project rather than in the toolchain file.
#
# On musl, every program is linked with a small shared library
# (cmake/cross/dynamic_anchor.c): zig links a program that links no shared
# library statically, and a static musl program cannot load the library
# under test (project_cross_finish, called last).
if(PROJECT_ZIG_TOOLCHAIN AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_library(project_dynamic_anchor SHARED ${PROJECT_SOURCE_DIR}/cmake/cross/dynamic_anchor.c)
  set_target_properties(project_dynamic_anchor PROPERTIES C_VISIBILITY_PRESET default)
endif()

function(project_cross_finish)
  if(NOT TARGET project_dynamic_anchor)
    return()
  endif()
  _project_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_libraries(${t} PRIVATE project_dynamic_anchor)
    endif()
  endforeach()
endfunction()
