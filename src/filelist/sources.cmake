list(APPEND MERVO_SOURCES
  src/filelist/entry.cpp
  src/filelist/filelist_state.cpp
  src/filelist/find.cpp
  src/filelist/layout.cpp
  src/filelist/listedit.cpp
  src/filelist/listmouse.cpp
  src/filelist/listmove.cpp
  src/filelist/listview.cpp
  src/filelist/path.cpp
  src/filelist/scan.cpp
  src/filelist/sort.cpp
  src/filelist/sortmenu.cpp
  src/filelist/tag.cpp
  src/filelist/view.cpp
  src/filelist/wild.cpp
)
