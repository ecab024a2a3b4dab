list(APPEND MERVO_TEST_SOURCES
  app/cmdline_test.cpp
  app/exe_test.cpp
)
