# Link needs of each benchmark program (bench/<topic>_bench.cpp -> bench_<topic>).
target_link_libraries(bench_sharded_map PRIVATE vellicor_core)
target_link_libraries(bench_energy_solver PRIVATE vellicor_energy)
target_link_libraries(bench_tick_cycle PRIVATE vellicor_energy)
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(bench_chat_filter PRIVATE quorvane_core quorvane_ffi ICU::uc)
target_include_directories(bench_chat_filter PRIVATE ${PROJECT_SOURCE_DIR}/quorvane-core/tests)
target_link_libraries(bench_clock_guard PRIVATE quorvane_automation quorvane_ffi)
target_link_libraries(bench_status_message PRIVATE quorvane_telemetry quorvane_ffi)
target_link_libraries(bench_saturating_sum PRIVATE vellicor_numeric)
target_link_libraries(bench_block_persistence PRIVATE vellicor_core ${CMAKE_DL_LIBS})
# The exported-load benchmark dlopens the built library, as a host does.
target_compile_definitions(bench_block_persistence PRIVATE VELLICOR_FFI_PATH="$<TARGET_FILE:vellicor_ffi>")
add_dependencies(bench_block_persistence vellicor_ffi)
# The latency benchmark dlopens the built library in a fresh process per run.
find_package(Threads REQUIRED)
target_link_libraries(bench_block_latency PRIVATE Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(bench_block_latency PRIVATE VELLICOR_FFI_PATH="$<TARGET_FILE:vellicor_ffi>")
add_dependencies(bench_block_latency vellicor_ffi)

# The bundled SQLite beside the system's: a second libvellicor_ffi from the
# same sources, linked against the machine's libsqlite3 instead
# (PROJECT_LINKS_SYSTEM_SQLITE keeps vellicor_core from bringing the bundled
# one); the benchmark checks at start which SQLite each build runs on.
if(VELLICOR_SYSTEM_SQLITE)
  target_compile_definitions(bench_sqlite_choice PRIVATE
    VELLICOR_FFI_PATH="$<TARGET_FILE:vellicor_ffi>"
    VELLICOR_FFI_SYSTEM_SQLITE_PATH="$<TARGET_FILE:vellicor_ffi>")
  set_target_properties(bench_sqlite_choice PROPERTIES EXCLUDE_FROM_ALL ON)
else()
  find_package(SQLite3 REQUIRED)
  get_target_property(vellicor_ffi_sources vellicor_ffi SOURCES)
  project_shared_library(vellicor_ffi_system_sqlite
    SOURCES ${vellicor_ffi_sources}
    EXPORTS_HEADER ${PROJECT_SOURCE_DIR}/vellicor-ffi/include/vellicor_ffi.h
    EXTRA_EXPORTS ${VELLICOR_JNI_EXPORTS}
    LINK vellicor_core vellicor_energy vellicor_numeric
    ALLOWED_NEEDED libsqlite3.so.0)
  target_link_libraries(vellicor_ffi_system_sqlite PRIVATE SQLite::SQLite3)
  set_target_properties(vellicor_ffi_system_sqlite PROPERTIES PROJECT_LINKS_SYSTEM_SQLITE ON)
  target_include_directories(vellicor_ffi_system_sqlite PRIVATE
    $<TARGET_PROPERTY:vellicor_ffi,INCLUDE_DIRECTORIES>)
  target_compile_definitions(vellicor_ffi_system_sqlite PRIVATE
    $<TARGET_PROPERTY:vellicor_ffi,COMPILE_DEFINITIONS>)
  target_compile_definitions(bench_sqlite_choice PRIVATE
    VELLICOR_FFI_PATH="$<TARGET_FILE:vellicor_ffi>"
    VELLICOR_FFI_SYSTEM_SQLITE_PATH="$<TARGET_FILE:vellicor_ffi_system_sqlite>")
  add_dependencies(bench_sqlite_choice vellicor_ffi vellicor_ffi_system_sqlite)
endif()
target_include_directories(bench_sqlite_choice PRIVATE ${PROJECT_SOURCE_DIR}/vellicor-ffi/include)
target_link_libraries(bench_sqlite_choice PRIVATE ${CMAKE_DL_LIBS})
