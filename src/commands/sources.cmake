list(APPEND MERVO_SOURCES
  src/commands/dirop.cpp
  src/commands/enter.cpp
  src/commands/history.cpp
  src/commands/listops.cpp
  src/commands/pfkeys.cpp
)
