list(APPEND MERVO_SOURCES
  src/base/disk.cpp
  src/base/errtext.cpp
  src/base/path.cpp
  src/base/settings.cpp
  src/base/start.cpp
)
