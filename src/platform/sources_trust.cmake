list(APPEND MERVO_SOURCES
  src/platform/posix/dos_trust.cpp
)
