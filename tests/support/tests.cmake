list(APPEND MERVO_TEST_SOURCES
  support/temp_drive.cpp
  support/entries.cpp
  support/reset.cpp
  support/screen_golden.cpp
  support/app_fixture.cpp
  support/pty_output.cpp
  support/pty_session.cpp
  support/pty_run.cpp
  support/term_screen.cpp
  support/term_screen_test.cpp
)
