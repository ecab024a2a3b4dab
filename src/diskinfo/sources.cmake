list(APPEND MERVO_SOURCES
  src/diskinfo/space.cpp
)
