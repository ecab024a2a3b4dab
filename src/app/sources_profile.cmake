list(APPEND MERVO_SOURCES
  src/app/profile.cpp
  src/app/config.cpp
)
