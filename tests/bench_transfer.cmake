# The transfer benchmark (bench/transfer_bench.cpp): built on request only, not a test.
add_executable(bench_transfer EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/transfer_bench.cpp)
target_link_libraries(bench_transfer PRIVATE wavelark_test_support)
