# The benchmarks' programs: built on request only, not tests.
# The transfer benchmark (bench/transfer_bench.cpp).
add_executable(bench_transfer EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/transfer_bench.cpp)
target_link_libraries(bench_transfer PRIVATE wavelark_test_support)
# The window watcher of the browser comparison (bench/paint_probe.cpp).
find_package(X11 REQUIRED)
add_executable(bench_paint_probe EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/paint_probe.cpp)
target_link_libraries(bench_paint_probe PRIVATE X11::X11)
