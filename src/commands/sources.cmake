list(APPEND MERVO_SOURCES
  src/commands/pfkeys.cpp
)
