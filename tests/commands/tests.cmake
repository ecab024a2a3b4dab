list(APPEND MERVO_TEST_SOURCES
  commands/cmdtext_test.cpp
  commands/cmdrun_test.cpp
  commands/pfkeys_test.cpp
)
