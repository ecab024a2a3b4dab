list(APPEND MERVO_TEST_SOURCES
  screen/dialog_fixture.cpp
  screen/editline_test.cpp
  screen/menu_test.cpp
  screen/message_test.cpp
)
