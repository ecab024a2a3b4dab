list(APPEND MERVO_TEST_SOURCES
  fuzz/config_fuzz.cpp
  fuzz/profile_fuzz.cpp
)
