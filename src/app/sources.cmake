list(APPEND MERVO_SOURCES
  src/app/app.cpp
  src/app/cmdline.cpp
  src/app/settings.cpp
  src/app/start.cpp
  src/app/texts.cpp
)
