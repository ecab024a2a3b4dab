list(APPEND MERVO_TEST_SOURCES
  app/profile_fixture.cpp
  app/profile_test.cpp
  app/config_test.cpp
  app/pfkeys_test.cpp
  fuzz/profile_fuzz.cpp
  fuzz/config_fuzz.cpp
)
