// The colour table and its defaults.
#include "screen/color.h"

#include "screen/screen.h"

// Pairs of (monochrome, colour) attributes per slot. Tagged rows (slot 41) are yellow in
// colour, as bright white beside the light grey of other rows is hard to tell apart on a
// terminal; a monochrome display keeps its intense attribute, the adapter's only mark
// that leaves reverse video to the cursor.
const ColorDefaults COLOR_BUILTIN = {{
    {0x07, 0x07}, {0x07, 0x17}, {0x70, 0x71}, {0x0F, 0x1F}, // 0-3
    {0x8F, 0x8F}, {0x0F, 0x71}, {0x70, 0x04}, {0x00, 0x00}, // 4-7
    {0x0F, 0x13}, {0x70, 0x30}, {0x00, 0x00}, {0x07, 0x17}, // 8-11
    {0x0F, 0x7F}, {0x08, 0x08}, {0x07, 0x70}, {0x0F, 0x7F}, // 12-15
    {0x70, 0x70}, {0x07, 0x17}, {0x07, 0x07}, {0x0F, 0x17}, // 16-19
    {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, // 20-23
    {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, // 24-27
    {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, // 28-31
    {0x00, 0x00},                                           // 32
    {0x07, 0x07}, {0x0F, 0x17}, {0x00, 0x00}, {0x70, 0x17}, // 33-36
    {0x07, 0x08},                                           // 37
    {0x70, 0x47}, {0x0F, 0x17}, {0x70, 0x70}, {0x0F, 0x0E}, // 38-41
    {0x00, 0x00},                                           // 42
}};

ColorState color_state;

void color_reset_state()
{
    color_state = ColorState{};
}

// The index is the dialog's row number. The border role must stay first, because take_key
// refreshes the border colour only when row 0 is current.
const ColorRole color_roles[COLOR_ROLE_COUNT] = {
    {.name = "Screen Border  ", .slot = CLR_SCREEN_BORDER},
    {.name = "Default        ", .slot = CLR_DEFAULT},
    {.name = "Top Status     ", .slot = CLR_TOP_STATUS},
    {.name = "Windows        ", .slot = CLR_WINDOWS},
    {.name = "Shadow         ", .slot = CLR_SHADOW},
    {.name = "Messages       ", .slot = CLR_MESSAGES},
    {.name = "Bottom Status  ", .slot = CLR_BOTTOM_STATUS},
    {.name = "Reverse        ", .slot = CLR_REVERSE},
    {.name = "Tag            ", .slot = CLR_TAG},
};

void color_load(int column)
{
    int c = column == 0 ? 0 : 1;
    for (int i = 0; i < CLR_SLOTS; ++i)
        color_state.color_table.slot[i] = color_state.color_defaults.pair[i][c];
    color_state.color_table.slot[CLR_STARTUP] = scr.startup_attribute;
}

uint8_t color_attr(int slot)
{
    return slot >= 0 && slot < CLR_SLOTS ? color_state.color_table.slot[slot] : 0;
}
