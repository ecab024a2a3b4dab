list(APPEND MERVO_TEST_SOURCES
  filelist/entry_test.cpp
  filelist/find_test.cpp
  filelist/layout_test.cpp
  filelist/listview_test.cpp
  filelist/listkeys_test.cpp
  filelist/listview_paths_test.cpp
  filelist/listview_unicode_test.cpp
  filelist/path_test.cpp
  filelist/scan_test.cpp
  filelist/scanprogress_test.cpp
  filelist/sort_test.cpp
  filelist/tag_test.cpp
  filelist/wild_test.cpp
)
