# The layout benchmark (bench/layout_bench.cpp): built on request only, not a test.
add_executable(bench_layout EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/layout_bench.cpp)
target_link_libraries(bench_layout PRIVATE wavelark_core)
