list(APPEND MERVO_SOURCES
  src/commands/pfkeys.cpp
  src/commands/cmdrun.cpp
  src/commands/cmdtable.cpp
  src/commands/errtext.cpp
  src/commands/pfshow.cpp
  src/commands/shell.cpp
  src/commands/subst_stub.cpp
)
