list(APPEND MERVO_TEST_SOURCES
  screen/colordlg_test.cpp
  screen/dialog_fixture.cpp
  screen/dialogs_fixture.cpp
  screen/editline_test.cpp
  screen/keyboard_test.cpp
  screen/keydlg_test.cpp
  screen/keymap_test.cpp
  screen/menu_test.cpp
  screen/message_test.cpp
  screen/mouse_test.cpp
  screen/progress_test.cpp
  screen/video_test.cpp
  screen/window_test.cpp
  screen/geometry_test.cpp
)
