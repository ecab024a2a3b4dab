list(APPEND MERVO_TEST_SOURCES
  app/cmdline_test.cpp
  app/config_dialogs_test.cpp
  app/config_test.cpp
  app/exe_test.cpp
  app/profile_fixture.cpp
  app/profile_search_test.cpp
  app/profile_test.cpp
  app/shipped_profile_test.cpp
  app/startup_test.cpp
)
