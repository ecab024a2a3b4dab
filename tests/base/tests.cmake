list(APPEND MERVO_TEST_SOURCES
  base/path_test.cpp
)
