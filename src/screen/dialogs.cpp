// What the colour and key dialogs share: their input wait, the save question with its
// error box, the hooks to the configuration file and their main-menu items.
#include "screen/dialogs.h"

#include "platform/dos.h"
#include "platform/seams.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/mainmenu.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/screen.h"

#include <cstdio>

DialogOps dialog_ops = {};

int dialog_input(int &button)
{
    button = 0;
    static_cast<void>(seam_wait_point(WaitPoint::DIALOG_INPUT)); // Only a list wait ends on it.
    if (mouse.mouse_handle == MOUSE_NO_HANDLE)
        return keyboard_get();
    // Only a fresh press counts: a button held down does not repeat its action.
    int state = mouse_wait_click();
    if (state == 0)
        return keyboard_get();
    // The press is used up here; its release must not count as a click afterwards.
    mouse.mouse_latched = 0;
    button = (state & 0x04) ? 1 : (state & 0x10) ? 2 : 3;
    return 0;
}

char dialog_save_question(const char *question)
{
    cur_normal();
    msg_show(color_attr(CLR_BOTTOM_STATUS), question);
    switch (msg_choice("YNR")) {
    case 1:
        if (dialog_ops.save) {
            if (int err = dialog_ops.save(0)) {
                char text[160];
                std::snprintf(text, sizeof text, "MERVO.CNF error! (%s)", crt_strerror(err));
                msg_box(3, CLR_MESSAGES, CLR_SHADOW, text);
            }
        }
        return 'Y';
    case 3:
        return 'R';
    default:
        return 'N';
    }
}

void dialog_reload()
{
    if (dialog_ops.reload)
        dialog_ops.reload();
}

namespace {

// "Set Screen Colors": the menu stays open when nothing changed; otherwise the list is
// redrawn in the new colours, so what the menu covered is not restored.
int16_t menu_colors(int16_t &close_flag)
{
    if (color_dialog() != 1)
        return KEY_ESC;
    scr_set_border_color(color_attr(CLR_SCREEN_BORDER));
    close_flag = 0;
    return main_menu_code(ListCode::SYNC);  // the list re-reads its directory and repaints
}

int16_t menu_keyboard(int16_t &)
{
    key_dialog();
    return KEY_ESC;
}

}  // namespace

void dialog_install_menu_ops()
{
    main_menu_ops.colors = menu_colors;
    main_menu_ops.keyboard = menu_keyboard;
}
