list(APPEND MERVO_TEST_SOURCES
  tree/tree_app_test.cpp
  tree/tree_log_test.cpp
  tree/tree_scan_test.cpp
  tree/tree_window_test.cpp
)
