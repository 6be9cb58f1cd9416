# The benchmark scripts end only the processes they started (bench/*_measure.py).
add_test(NAME BenchScripts.EndOnlyTheProcessesTheyStarted
  COMMAND python3 ${CMAKE_CURRENT_SOURCE_DIR}/bench_scripts/end_own_test.py)
set_tests_properties(BenchScripts.EndOnlyTheProcessesTheyStarted PROPERTIES TIMEOUT 120)
