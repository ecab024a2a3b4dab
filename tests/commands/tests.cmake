list(APPEND MERVO_TEST_SOURCES
  commands/pfkeys_test.cpp
)
