list(APPEND MERVO_SOURCES
  src/tree/tree.cpp
)
