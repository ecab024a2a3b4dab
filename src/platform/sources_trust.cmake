list(APPEND MERVO_SOURCES
  src/platform/dos_trust.cpp
)
