list(APPEND MERVO_SOURCES
  src/commands/dirop.cpp
  src/commands/enter.cpp
  src/commands/history.cpp
  src/commands/listops.cpp
  src/commands/pfkeys.cpp
  src/commands/cmdrun.cpp
  src/commands/rowcmd.cpp
  src/commands/cmdtable.cpp
  src/commands/findcmd.cpp
  src/commands/pfshow.cpp
  src/commands/shell.cpp
  src/commands/cmdwindow.cpp
  src/commands/session.cpp
  src/commands/builtin_names.cpp
  src/commands/subst.cpp
  src/commands/commands_state.cpp
)
