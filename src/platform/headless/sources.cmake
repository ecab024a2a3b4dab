# The headless back end, a test-only library: in-memory screen, scripted input, fake clock
# and fault hooks, installed through the platform seams. No program links it.
set(MERVO_HEADLESS_SOURCES
  src/platform/headless/hooks.cpp
  src/platform/headless/input.cpp
  src/platform/headless/nls_hooks.cpp
  src/platform/headless/screen.cpp
  src/platform/headless/seams.cpp
)
