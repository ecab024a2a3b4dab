list(APPEND MERVO_TEST_SOURCES
  filelist/layout_test.cpp
)
