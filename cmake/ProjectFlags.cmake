# Flags shared by every target of the project.
#
# -ffp-contract=off applies everywhere: several results are fixed to the last
# bit and a fused multiply-add would change them.
add_compile_options(-ffp-contract=off -ffunction-sections -fdata-sections)

# The shipped builds (portable presets) carry full debug information, which
# scripts/release.sh moves into separate files; -g changes no generated code.
option(PROJECT_DEBUG_INFO "Compile with -g whatever the build type" OFF)
if(PROJECT_DEBUG_INFO)
  add_compile_options(-g)
endif()

# Debug information names source files relative to the source tree, so that
# a build's output does not depend on where the tree was checked out (the
# release is reproducible byte for byte).
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)

# PROJECT_SANITIZE is set by the debug and tsan presets ("address,undefined"
# or "thread"); empty for release.
set(PROJECT_SANITIZE "" CACHE STRING "Comma-separated -fsanitize= list, empty for none")
if(PROJECT_SANITIZE)
  add_compile_options(-fsanitize=${PROJECT_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${PROJECT_SANITIZE})
endif()

# Hardening of everything optimised and uninstrumented, which includes what
# ships: stack canaries in functions with arrays or address-taken locals, and
# glibc's checked forms of memcpy, snprintf and the like where sizes are
# known at compile time (_FORTIFY_SOURCE needs optimisation; sanitizers check
# the same and more). The ABI test keeps the glibc floor: the __*_chk
# functions these flags call are all older than glibc 2.17.
if(NOT PROJECT_SANITIZE AND NOT WIN32)
  add_compile_options(-fstack-protector-strong
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

# Warnings apply to project code only (not to third-party headers); they are
# errors when PROJECT_WARNINGS_AS_ERRORS is on (developer and CI presets), so
# that a newer compiler's new warning cannot break a consumer's build.
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE -Wall -Wextra
                       $<$<BOOL:${PROJECT_WARNINGS_AS_ERRORS}>:-Werror>)
