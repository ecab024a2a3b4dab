list(APPEND MERVO_SOURCES
  src/platform/cp437.cpp
  src/platform/dos_name.cpp
  src/platform/headless/hooks.cpp
  src/platform/posix/dos_path.cpp
  src/platform/posix/dos_find.cpp
  src/platform/posix/dos_file.cpp
  src/platform/posix/dos_system.cpp
  src/platform/posix/dos_exec.cpp
)
