list(APPEND MERVO_SOURCES
  src/screen/color.cpp
  src/screen/colordlg.cpp
  src/screen/dialogs.cpp
  src/screen/editline.cpp
  src/screen/keydlg.cpp
  src/screen/keyboard.cpp
  src/screen/keymap.cpp
  src/screen/mainmenu.cpp
  src/screen/menu.cpp
  src/screen/message.cpp
  src/screen/mouse.cpp
  src/screen/progress.cpp
  src/screen/prompt.cpp
  src/screen/screen.cpp
  src/screen/video.cpp
  src/screen/window.cpp
)
