# project_shared_library(<target>
#     SOURCES <files...>
#     EXPORTS_FILE <file with one exported C symbol per line>
#     [EXTRA_EXPORTS <symbols...>]         e.g. configure-time JNI names
#     LINK <static module targets...>
#     ALLOWED_NEEDED <sonames...>)
#
# Builds lib<target>.so with SONAME lib<target>.so that exports exactly the
# listed symbols: hidden visibility, a generated linker version script with
# `local: *;`, libstdc++ and libgcc linked statically and their symbols kept
# local (--exclude-libs,ALL), unused sections dropped. In release builds an
# ABI test reads the built library and fails on any other exported symbol or
# any NEEDED entry outside ALLOWED_NEEDED.
function(project_shared_library target)
  cmake_parse_arguments(ARG "" "EXPORTS_FILE" "SOURCES;EXTRA_EXPORTS;LINK;ALLOWED_NEEDED" ${ARGN})

  file(STRINGS ${ARG_EXPORTS_FILE} c_exports REGEX "^[A-Za-z_][A-Za-z0-9_]*$")
  set(all_exports ${c_exports} ${ARG_EXTRA_EXPORTS})
  list(SORT all_exports)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_EXPORTS_FILE})

  set(map_text "{\n  global:\n")
  foreach(sym IN LISTS all_exports)
    string(APPEND map_text "    ${sym};\n")
  endforeach()
  string(APPEND map_text "  local:\n    *;\n};\n")
  set(map_file ${CMAKE_CURRENT_BINARY_DIR}/lib${target}.map)
  file(WRITE ${map_file} "${map_text}")
  list(JOIN all_exports "\n" expected_text)
  set(expected_file ${CMAKE_CURRENT_BINARY_DIR}/lib${target}.exports)
  file(WRITE ${expected_file} "${expected_text}\n")

  add_library(${target} SHARED ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${target}
    NO_SONAME OFF
    LINK_DEPENDS ${map_file})
  target_link_options(${target} PRIVATE
    -Wl,-soname,lib${target}.so
    -Wl,--version-script=${map_file}
    -static-libstdc++ -static-libgcc
    -Wl,--exclude-libs,ALL
    -Wl,--gc-sections
    -Wl,--no-undefined
    -Wl,-z,noexecstack -Wl,-z,relro -Wl,-z,now)
  target_link_libraries(${target} PRIVATE ${ARG_LINK} project_warnings)

  # The ABI test is only meaningful without sanitizer runtimes in NEEDED.
  if(BUILD_TESTING AND NOT PROJECT_SANITIZE)
    list(JOIN ARG_ALLOWED_NEEDED "," allowed)
    add_test(NAME ${target}_abi
             COMMAND ${PROJECT_SOURCE_DIR}/tools/check_abi.sh
                     $<TARGET_FILE:${target}> ${expected_file} ${allowed})
  endif()
endfunction()
