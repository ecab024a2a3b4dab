list(APPEND MERVO_SOURCES
  src/commands/pfkeys.cpp
  src/commands/builtin_names.cpp
  src/commands/subst.cpp
)
