list(APPEND MERVO_SOURCES
  src/screen/color.cpp
  src/screen/screen.cpp
  src/screen/window.cpp
)
