# The reference test program reads its table of pairs when its tests are listed: a change
# of the table builds it again, so that new pairs are found.
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/reftest/reftest_display_test.cpp APPEND
  PROPERTY OBJECT_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/reftests/pairs.txt)
