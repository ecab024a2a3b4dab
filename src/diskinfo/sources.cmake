list(APPEND MERVO_SOURCES
  src/diskinfo/disk.cpp
)
