// The screen layer's one reset.
#include "screen/screen_state.h"

#include "screen/color.h"
#include "screen/dialogs.h"
#include "screen/keyboard.h"
#include "screen/keymap.h"
#include "screen/mainmenu.h"
#include "screen/menu.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/progress.h"
#include "screen/screen.h"
#include "screen/video.h"
#include "screen/window.h"

// Runs the modules' resets one after another; with scr marked uninitialised, the next
// scr_ensure_init reads the display mode again.
void screen_reset_state()
{
    scr_reset_state();
    win_reset_state();
    color_reset_state();
    vid_reset_state();
    // Forgets the handle, after which mouse_close does nothing: close an open mouse before this.
    mouse_reset_state();
    keyboard_reset_state();
    keymap_reset_state();
    menu_reset_state();
    main_menu_reset_state();
    msg_reset_state();
    dialog_reset_state();
    progress_reset_state();
}
