# The grid layout benchmark (bench/grid_layout_bench.cpp): built on request only.
add_executable(bench_grid_layout EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/grid_layout_bench.cpp)
target_link_libraries(bench_grid_layout PRIVATE wavelark_core)
