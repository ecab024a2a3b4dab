list(APPEND MERVO_TEST_SOURCES
  screen/window_test.cpp
)
