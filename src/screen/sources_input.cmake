list(APPEND MERVO_SOURCES
  src/screen/mouse.cpp
)
