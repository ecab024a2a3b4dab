// Mouse state, clicks and the pointer.
#include "screen/mouse.h"

uint16_t mouse_handle = 255;
MouseEvent mouse_event = {};
uint16_t pointer_hidden = 1;

int mou_show()
{
    if (!pointer_hidden)
        return 0;
    pointer_hidden = 0;
    return 1;
}

int mou_hide()
{
    if (pointer_hidden)
        return 0;
    pointer_hidden = 1;
    return 1;
}

int mou_hide_on_row(int row)
{
    if (mouse_handle == 255 || mouse_event.row != row)
        return 0;
    return mou_hide();
}
