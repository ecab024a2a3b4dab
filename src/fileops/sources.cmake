list(APPEND MERVO_SOURCES
  src/fileops/fileops.cpp
  src/fileops/copy.cpp
  src/fileops/copytree.cpp
  src/fileops/erase.cpp
  src/fileops/rename.cpp
  src/fileops/diskfull.cpp
  src/fileops/attr.cpp
  src/fileops/attrdlg.cpp
  src/fileops/mkdirdlg.cpp
)
