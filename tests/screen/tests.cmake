list(APPEND MERVO_TEST_SOURCES
  support/screen_golden.cpp
  screen/window_test.cpp
)
