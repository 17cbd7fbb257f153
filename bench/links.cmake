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
