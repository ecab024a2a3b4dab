list(APPEND MERVO_SOURCES
  src/tree/tree.cpp
  src/tree/treelog.cpp
  src/tree/treewin.cpp
)
