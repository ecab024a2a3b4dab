list(APPEND MERVO_TEST_SOURCES
  filelist/listview_test.cpp
  filelist/listview_paths_test.cpp
  app/startup_test.cpp
)
