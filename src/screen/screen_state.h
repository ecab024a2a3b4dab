// The reset of the whole screen layer's state: every module of the folder back to its start
// values, for a test that starts from a fresh program.
#pragma once

// Calls the reset of each screen module (video, mouse, keyboard, key map, menus, main menu,
// message line, colours, dialogs, progress box, screen model, windows). Not while a
// window, menu or dialog is open.
void screen_reset_state();
