# Link needs of each benchmark program (bench/<topic>.cpp -> bench_<topic>).
target_link_libraries(bench_sharded_map PRIVATE vellicor_core)
target_link_libraries(bench_energy_solver PRIVATE vellicor_energy)
target_link_libraries(bench_tick_cycle PRIVATE vellicor_energy)
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(bench_chat_filter PRIVATE quorvane_core ICU::uc)
target_include_directories(bench_chat_filter PRIVATE ${PROJECT_SOURCE_DIR}/quorvane-core/tests)
target_link_libraries(bench_saturating_sum PRIVATE vellicor_numeric)
