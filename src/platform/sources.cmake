# The platform layer: the OS/2 services over one interface, and their POSIX back end.
list(APPEND MERVO_SOURCES
  src/platform/cp437.cpp
  src/platform/dos_name.cpp
  src/platform/kbd_decode.cpp
  src/platform/kbd_input.cpp
  src/platform/mou_input.cpp
  src/platform/seams.cpp
  src/platform/session.cpp
  src/platform/vio.cpp
  src/platform/posix/crt_positional.cpp
  src/platform/posix/dos_cache.cpp
  src/platform/posix/dos_dirread.cpp
  src/platform/posix/dos_exec.cpp
  src/platform/posix/dos_file.cpp
  src/platform/posix/dos_find.cpp
  src/platform/posix/dos_path.cpp
  src/platform/posix/dos_stdout.cpp
  src/platform/posix/dos_system.cpp
  src/platform/posix/dos_trust.cpp
  src/platform/posix/dos_walk.cpp
  src/platform/posix/kbd_tty.cpp
  src/platform/posix/mou_term.cpp
  src/platform/posix/nls_locale.cpp
  src/platform/posix/session_start.cpp
  src/platform/posix/tty.cpp
  src/platform/posix/vio_term.cpp
)
