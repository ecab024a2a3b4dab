list(APPEND MERVO_SOURCES
  src/screen/editline.cpp
  src/screen/mainmenu.cpp
  src/screen/menu.cpp
  src/screen/message.cpp
  src/screen/prompt.cpp
)
