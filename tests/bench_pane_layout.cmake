# The pane layout benchmark (bench/pane_layout_bench.cpp): built on request only, not a test.
add_executable(bench_pane_layout EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/pane_layout_bench.cpp)
target_link_libraries(bench_pane_layout PRIVATE wavelark_core)
