# project_shared_library(<target>
#     SOURCES <files...>
#     [EXPORTS_HEADER <public header>]     every <LIB>_API function declared in it
#     [EXTRA_EXPORTS <symbols...>]         e.g. configure-time JNI names
#     LINK <static module targets...>
#     ALLOWED_NEEDED <sonames...>)
#
# Builds the library so that it exports exactly the listed symbols (the
# public header is the one list of a library's exports), with the
# C++ runtime linked statically and kept inside:
#   - Linux (glibc or musl): lib<target>.so with SONAME lib<target>.so, hidden
#     visibility and a generated linker version script with `local: *;`;
#     with g++, libstdc++ and libgcc linked statically and their symbols kept
#     local (--exclude-libs,ALL); zig links its libc++ statically itself.
#     Marked -z nodelete: once loaded it stays mapped with its state until
#     the process ends, whatever dlclose a host (or a collected JVM class
#     loader) makes; a GNU build-id names its separate debug file.
#   - Windows: <target>.dll (the name the Java loader looks for) exporting
#     the symbols marked dllexport by the public header, checked against the
#     same list.
#   - macOS: lib<target>.dylib with install name @rpath/lib<target>.dylib and
#     a generated exported-symbols list (where the linker takes one).
# Unused sections are dropped everywhere. In release builds an ABI test reads
# the built library and fails on any other exported symbol or any NEEDED
# entry outside ALLOWED_NEEDED and the C runtime, or on a glibc symbol
# version newer than PROJECT_MAX_GLIBC_VERSION (when set); on Windows an
# exports test reads the DLL's export table likewise.
if(WIN32)
  set(PROJECT_LIBRARY_FORMAT PE)
elseif(APPLE)
  set(PROJECT_LIBRARY_FORMAT MACHO)
else()
  set(PROJECT_LIBRARY_FORMAT ELF)
endif()
if(PROJECT_ZIG_TOOLCHAIN AND PROJECT_LIBRARY_FORMAT STREQUAL "ELF")
  # musl: the C library and its loader are one file, whose SONAME is libc.so.
  set(PROJECT_C_RUNTIME_SONAMES libc.so)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(PROJECT_C_RUNTIME_SONAMES libc.so.6 libm.so.6 ld-linux-aarch64.so.1)
else()
  set(PROJECT_C_RUNTIME_SONAMES libc.so.6 libm.so.6 ld-linux-x86-64.so.2)
endif()
if(PROJECT_GLIBC_COMPAT)
  list(APPEND PROJECT_C_RUNTIME_SONAMES libpthread.so.0)
endif()

# The functions a public header declares with its <NAME>_API macro, in header
# order: the name before the first "(" on the line holding the macro.
function(project_header_exports header out)
  file(STRINGS ${header} lines REGEX "^[A-Z]+_API ")
  set(names "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[A-Z]+_API [^(]*[ *]([A-Za-z_][A-Za-z0-9_]*)\\(")
      message(FATAL_ERROR "${header}: cannot read the exported name in: ${line}")
    endif()
    list(APPEND names ${CMAKE_MATCH_1})
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${header}: no exported function")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  set(${out} ${names} PARENT_SCOPE)
endfunction()

function(project_shared_library target)
  cmake_parse_arguments(ARG "" "EXPORTS_HEADER" "SOURCES;EXTRA_EXPORTS;LINK;ALLOWED_NEEDED" ${ARGN})

  set(c_exports "")
  if(ARG_EXPORTS_HEADER)
    project_header_exports(${ARG_EXPORTS_HEADER} c_exports)
  endif()
  set(all_exports ${c_exports} ${ARG_EXTRA_EXPORTS})
  list(SORT all_exports)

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
  if(PROJECT_LIBRARY_FORMAT STREQUAL "PE")
    # The loader asks for <target>.dll, without MinGW's "lib" prefix. Only
    # dllexport-marked symbols leave a DLL that has any, so the header's
    # marks are the export list; compare-exports.sh holds them to the header's.
    set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
    target_link_options(${target} PRIVATE -Wl,--gc-sections)
  elseif(PROJECT_LIBRARY_FORMAT STREQUAL "MACHO")
    list(TRANSFORM all_exports PREPEND "_" OUTPUT_VARIABLE macho_exports)
    list(JOIN macho_exports "\n" macho_text)
    set(macho_file ${CMAKE_CURRENT_BINARY_DIR}/lib${target}.exported_symbols)
    file(WRITE ${macho_file} "${macho_text}\n")
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${macho_file}
      INSTALL_NAME_DIR "@rpath" BUILD_WITH_INSTALL_NAME_DIR ON)
    target_link_options(${target} PRIVATE -Wl,-dead_strip)
    # zig 0.14's Mach-O linker takes no exported-symbols list: there hidden
    # visibility alone decides (scripts/check-macos.sh reports the rest).
    if(NOT PROJECT_ZIG_TOOLCHAIN)
      target_link_options(${target} PRIVATE -Wl,-exported_symbols_list,${macho_file})
    endif()
  else()
    set_target_properties(${target} PROPERTIES
      OUTPUT_NAME ${target}
      NO_SONAME OFF
      LINK_DEPENDS ${map_file})
    target_link_options(${target} PRIVATE
      -Wl,-soname,lib${target}.so
      -Wl,--version-script=${map_file}
      -Wl,--gc-sections
      -Wl,--no-undefined
      -Wl,-z,noexecstack -Wl,-z,relro -Wl,-z,now -Wl,-z,nodelete
      -Wl,--build-id=sha1)  # names the separate debug file of a stripped release
    if(NOT PROJECT_ZIG_TOOLCHAIN)
      target_link_options(${target} PRIVATE
        -static-libstdc++ -static-libgcc -Wl,--exclude-libs,ALL)
    endif()
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LINK} project_warnings)

  # The ABI test is only meaningful without sanitizer runtimes in NEEDED.
  # Besides the listed libraries, the C runtime of the target is allowed:
  # the loader of its architecture and, below glibc 2.34, libpthread.
  if(BUILD_TESTING AND NOT PROJECT_SANITIZE AND PROJECT_LIBRARY_FORMAT STREQUAL "ELF")
    set(allowed_needed ${ARG_ALLOWED_NEEDED} ${PROJECT_C_RUNTIME_SONAMES})
    list(REMOVE_DUPLICATES allowed_needed)
    list(JOIN allowed_needed "," allowed)
    add_test(NAME ${target}_abi
             COMMAND ${PROJECT_SOURCE_DIR}/tools/check_abi.sh
                     $<TARGET_FILE:${target}> ${expected_file} ${allowed}
                     ${PROJECT_MAX_GLIBC_VERSION})
  endif()
  # On Windows the export table alone is checked (on the build machine, not
  # under wine): every dllexport mark of whatever is linked in lands there.
  if(BUILD_TESTING AND PROJECT_LIBRARY_FORMAT STREQUAL "PE")
    add_test(NAME ${target}_exports
             COMMAND ${PROJECT_SOURCE_DIR}/tools/check_pe_exports.sh
                     $<TARGET_FILE:${target}> ${expected_file})
  endif()
endfunction()
