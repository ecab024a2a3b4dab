list(APPEND MERVO_SOURCES
  src/filelist/layout.cpp
)
