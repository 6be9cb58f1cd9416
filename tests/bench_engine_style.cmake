# The page engine's document and style benchmark (bench/engine_style_bench.cpp): built on
# request only.
add_executable(bench_engine_style EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/engine_style_bench.cpp)
target_link_libraries(bench_engine_style PRIVATE wavelark_core)
