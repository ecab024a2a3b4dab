list(APPEND MERVO_TEST_SOURCES
  fileops/fop_fixture.cpp
  fileops/engine_test.cpp
  fileops/copy_test.cpp
  fileops/copy_new_name_test.cpp
  fileops/erase_rename_test.cpp
  fileops/diskfull_test.cpp
  fileops/dialog_test.cpp
  fileops/attr_test.cpp
  fileops/copytree_test.cpp
  fileops/half_answer_test.cpp
)
