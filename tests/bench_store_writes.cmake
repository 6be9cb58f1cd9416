# The store-writes benchmark (bench/store_writes_bench.cpp): built on request only.
add_executable(bench_store_writes EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/store_writes_bench.cpp)
target_link_libraries(bench_store_writes PRIVATE wavelark_test_support)
