list(APPEND MERVO_TEST_SOURCES
  diskinfo/space_test.cpp
)
