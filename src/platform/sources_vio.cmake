list(APPEND MERVO_SOURCES
  src/platform/vio.cpp
  src/platform/posix/tty.cpp
  src/platform/posix/vio_term.cpp
  src/platform/headless/screen.cpp
)
