list(APPEND MERVO_TEST_SOURCES
  screen/keyboard_test.cpp
  screen/keymap_test.cpp
  screen/mouse_test.cpp
)
