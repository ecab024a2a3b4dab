list(APPEND MERVO_SOURCES
  src/app/app.cpp
  src/app/cmdline.cpp
  src/app/config.cpp
  src/app/profile.cpp
  src/app/start.cpp
  src/app/startup.cpp
  src/app/texts.cpp
  src/app/usage.cpp
)
