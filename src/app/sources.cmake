list(APPEND MERVO_SOURCES
  src/app/app.cpp
  src/app/settings.cpp
)
