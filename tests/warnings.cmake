# Files that once drew a false -Wrestrict from GCC's inlined string copies: they are
# compiled again with the build's own flags and that warning made an error, so it cannot
# come back unseen.
add_test(NAME BuildWarnings.StringCopiesCompileWithoutRestrictWarnings
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DFILES=app/cache_directory.cpp,platform/linux/device_fs.cpp,ui/file_filter.cpp
    -DERRORS=restrict -P ${CMAKE_CURRENT_SOURCE_DIR}/warnings/compile_clean.cmake)
set_tests_properties(BuildWarnings.StringCopiesCompileWithoutRestrictWarnings PROPERTIES TIMEOUT 300)
