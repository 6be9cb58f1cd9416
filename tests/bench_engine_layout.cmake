# The page engine's layout benchmark (bench/engine_layout_bench.cpp): built on request only.
add_executable(bench_engine_layout EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/engine_layout_bench.cpp)
target_link_libraries(bench_engine_layout PRIVATE wavelark_core)
# Draws the engine's layout of a local page into a PNG (bench/engine_page_shot.cpp).
add_executable(engine_page_shot EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/engine_page_shot.cpp)
target_link_libraries(engine_page_shot PRIVATE wavelark_core)
