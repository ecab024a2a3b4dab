list(APPEND MERVO_SOURCES
  src/screen/keyboard.cpp
  src/screen/keymap.cpp
  src/screen/mouse.cpp
)
