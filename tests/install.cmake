# `cmake --install` into a temporary folder, with the files checked.
add_test(NAME InstallTest.PutsProgramEntryIconsAndManualPageInPlace
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/install/install_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(InstallTest.PutsProgramEntryIconsAndManualPageInPlace PROPERTIES TIMEOUT 120)
