list(APPEND MERVO_SOURCES
  src/platform/posix/nls_locale.cpp
  src/platform/headless/nls_hooks.cpp
)
