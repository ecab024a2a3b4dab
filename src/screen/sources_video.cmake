list(APPEND MERVO_SOURCES
  src/screen/video.cpp
)
