list(APPEND MERVO_SOURCES
  src/platform/kbd_decode.cpp
  src/platform/kbd_input.cpp
  src/platform/mou_input.cpp
  src/platform/posix/kbd_tty.cpp
  src/platform/headless/input.cpp
)
