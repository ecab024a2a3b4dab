list(APPEND MERVO_TEST_SOURCES
  screen/video_test.cpp
)
