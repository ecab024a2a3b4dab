list(APPEND MERVO_SOURCES
  src/archive/arc.cpp
  src/archive/archive.cpp
  src/archive/lzh.cpp
  src/archive/reader.cpp
  src/archive/zip.cpp
  src/archive/zoo.cpp
)
