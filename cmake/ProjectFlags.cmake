# Flags shared by every target of the project.
#
# -ffp-contract=off applies everywhere: several results are fixed to the last
# bit and a fused multiply-add would change them.
add_compile_options(-ffp-contract=off -ffunction-sections -fdata-sections)

# PROJECT_SANITIZE is set by the debug and tsan presets ("address,undefined"
# or "thread"); empty for release.
set(PROJECT_SANITIZE "" CACHE STRING "Comma-separated -fsanitize= list, empty for none")
if(PROJECT_SANITIZE)
  add_compile_options(-fsanitize=${PROJECT_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${PROJECT_SANITIZE})
endif()

# Warnings apply to project code only (not to third-party headers); they are
# errors when PROJECT_WARNINGS_AS_ERRORS is on (developer and CI presets), so
# that a newer compiler's new warning cannot break a consumer's build.
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE -Wall -Wextra
                       $<$<BOOL:${PROJECT_WARNINGS_AS_ERRORS}>:-Werror>)
