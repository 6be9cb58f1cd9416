# The page engine pane's restyle benchmark (bench/engine_restyle_bench.cpp): built on
# request only.
add_executable(bench_engine_restyle EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/engine_restyle_bench.cpp)
target_link_libraries(bench_engine_restyle PRIVATE wavelark_core)
