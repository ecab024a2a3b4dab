list(APPEND MERVO_SOURCES
  src/filelist/listview.cpp
  src/filelist/sortmenu.cpp
  src/app/startup.cpp
  src/commands/dirop.cpp
  src/commands/enter.cpp
  src/commands/history.cpp
)
