// Video modes: the start state, the line-mode and font switches, the geometry the list
// uses, and the rebuild of the screen model after the size changed. A terminal may not
// follow a resize request; the size read back decides whether anything is rebuilt.
#include "screen/video.h"

#include "platform/dos.h"
#include "screen/color.h"
#include "screen/mainmenu.h"
#include "screen/mouse.h"
#include "screen/screen.h"

#include <algorithm>
#include <cstdlib>

VioModeInfo startup_mode = {};
uint16_t startup_rows = 0;
uint16_t startup_intensity = 0;
int16_t vid_handed_over = 0;
int16_t vid_cursor_shape = 0;
std::vector<VgaFont> vga_fonts;
int current_font = -1;
int16_t list_cols = 80;
int16_t list_rows_total = 25;
int16_t list_rows = 23;
VidListOps vid_list_ops = {};

namespace {

// A font file holds 256 patterns of 1 to 32 scan lines each.
constexpr long FONT_MAX_BYTES = 256L * 32;

// Who set the size the screen has. A size the user gave the terminal window is the user's
// choice: it is neither undone when the screen is handed over nor forced back at exit.
struct VideoState {
    bool own_mode = false;     // the program asked for the current line or font mode
    bool pending = false;      // a resize request the terminal has not answered yet
    uint16_t asked_rows = 0;
    uint16_t asked_cols = 0;
};
VideoState video;

void note_request(const VioModeInfo &m)
{
    video.own_mode = true;
    video.pending = true;
    video.asked_rows = m.row;
    video.asked_cols = m.col;
}

VioModeInfo current_mode()
{
    VioModeInfo m{};
    m.cb = sizeof m;
    vio_get_mode(&m);
    return m;
}

bool font_in_use()
{
    return current_font >= 0 && static_cast<size_t>(current_font) < vga_fonts.size();
}

// The screen model and the list follow a new size: steps of a mode change.
void rebuild_for_new_size()
{
    vid_set_intensity(1);
    list_rows = static_cast<int16_t>(list_rows_total - 2);
    if (vid_list_ops.resized)
        vid_list_ops.resized();
    scr_init();
    screen_window.color = CLR_DEFAULT;
    cur_normal();
}

int16_t line_mode_op(int16_t &close_flag)
{
    ListCode result = vid_toggle();
    if (result == ListCode::NONE)
        return MAIN_MENU_STAY;
    close_flag = 0;
    return main_menu_code(result);
}

int font_count()
{
    return static_cast<int>(vga_fonts.size());
}

const char *next_font_text()
{
    if (vga_fonts.empty())
        return nullptr;
    size_t next = font_in_use() ? (static_cast<size_t>(current_font) + 1) % vga_fonts.size() : 0;
    return vga_fonts[next].name.c_str();
}

} // namespace

void vid_record_startup()
{
    startup_mode = current_mode();
    startup_rows = startup_mode.row;
    VioState state{.type = VIO_STATE_INTENSITY, .value = 0};
    startup_intensity = vio_get_state(&state) == 0 ? state.value : 0;
    // No stored size yet: the first vid_apply always builds the screen model.
    list_rows_total = 0;
    video = VideoState{};
}

void vid_read_geometry()
{
    VioModeInfo m = current_mode();
    list_rows_total = static_cast<int16_t>(std::clamp<int>(m.row, 12, 60));
    list_cols = static_cast<int16_t>(std::clamp<int>(m.col, 80, 132));
}

void vid_set_lines(int choice)
{
    if (choice != 0 && choice != 1)
        return;
    int hid = mouse_hide();
    VioModeInfo m = startup_mode.row ? startup_mode : current_mode();
    // The terminal keeps the width the user gave it; only the line count changes.
    m.col = current_mode().col;
    m.row = choice == 0 ? 25 : 43;
    m.hres = choice == 0 ? 720 : 640;
    m.vres = choice == 0 ? 400 : 350;
    note_request(m);
    vio_set_mode(&m);
    if (hid)
        mouse_show();
}

int vid_load_font(int cols, const char *path)
{
    if (!path || !path[0])
        return VID_FONT_NOT_OPENED;
    int file = crt_open(path, CRT_READ);
    if (file < 0)
        return VID_FONT_NOT_OPENED;
    auto *data = static_cast<uint8_t *>(std::malloc(FONT_MAX_BYTES + 1));
    if (!data) {
        crt_close(file);
        return VID_FONT_NO_MEMORY;
    }
    // One byte more than the largest font is asked for, so an oversized file is seen.
    long size = 0;
    bool failed = false;
    while (size <= FONT_MAX_BYTES) {
        long n = crt_read(file, data + size, static_cast<size_t>(FONT_MAX_BYTES + 1 - size));
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        size += n;
    }
    crt_close(file);
    int result = 0;
    if (failed || size == 0 || size % 256 != 0 || size > FONT_MAX_BYTES) {
        result = VID_FONT_INVALID;
    } else {
        int height = static_cast<int>(size / 256);
        // The glyphs stay with the terminal; a refused mode is asked for once more.
        for (int attempt = 0; attempt < 2; ++attempt) {
            VioModeInfo m = current_mode();
            m.hres = 640;
            m.vres = 400;
            if (cols != 0)
                m.col = static_cast<uint16_t>(cols);
            m.row = static_cast<uint16_t>(400 / height);
            note_request(m);
            if (vio_set_mode(&m) == 0)
                break;
        }
    }
    std::free(data);
    return result;
}

void vid_set_intensity(int state)
{
    VioState s{.type = VIO_STATE_INTENSITY, .value = static_cast<uint16_t>(state ? 1 : 0)};
    vio_set_state(&s);
}

int vid_apply(int choice, int flags, const VgaFont *font)
{
    scr_ensure_init();
    if (scr.ega_capable) {
        // Columns 0: the font mode keeps the terminal's width.
        if (font)
            vid_load_font(0, font->path.c_str());
        else
            vid_set_lines(choice);
    }
    int16_t old_cols = list_cols;
    int16_t old_rows = list_rows_total;
    vid_read_geometry();
    VioModeInfo m = current_mode();
    // A terminal that took the size at once has answered; one that did so later shows up
    // as a resize at the next wait.
    if (video.pending && m.row == video.asked_rows && m.col == video.asked_cols)
        video.pending = false;
    // A size change the list clamps away still changes the screen model.
    if (old_cols != list_cols || old_rows != list_rows_total || m.row != scr.rows ||
        m.col != scr.cols) {
        rebuild_for_new_size();
        flags |= VID_SIZE_CHANGED;
    }
    scr_set_border_color(color_attr(CLR_SCREEN_BORDER));
    return flags;
}

ListCode vid_toggle()
{
    ListCode result;
    if (vga_fonts.empty()) {
        if (current_mode().row < 43) {
            vid_apply(1, 0, nullptr);
            result = ListCode::TOP;
        } else {
            vid_apply(0, 0, nullptr);
            result = ListCode::ROW_ONE;
        }
    } else if (vga_fonts.size() == 1) {
        scr_beep();
        return ListCode::NONE;
    } else {
        current_font = font_in_use()
                           ? static_cast<int>((static_cast<size_t>(current_font) + 1) % vga_fonts.size())
                           : 0;
        vid_apply(0, 0, &vga_fonts[static_cast<size_t>(current_font)]);
        result = ListCode::TOP;
    }
    if (vid_list_ops.toggled)
        vid_list_ops.toggled();
    cur_set_shape(vid_cursor_shape);
    return result;
}

void vid_release(int restore)
{
    if (restore && video.own_mode && (font_in_use() || list_rows_total != startup_rows) &&
        startup_mode.row)
        static_cast<void>(vio_set_mode(&startup_mode)); // a size the screen had
    mouse_hide();
    scr_clear();
    scr_set_border_color(0);
    cur_normal();
    static_cast<void>(vio_set_cur_pos(1, 0)); // a screen of one row keeps the cursor where it is
    vid_set_intensity(startup_intensity);
    vid_handed_over = 1;
    if (vid_list_ops.handed_over)
        vid_list_ops.handed_over();
    vio_release();
}

int vid_resume(int flags)
{
    vio_resume();
    VioModeInfo m = current_mode();
    int rows = std::clamp<int>(m.row, 12, 60);
    if (vid_handed_over && video.own_mode && (font_in_use() || list_rows_total != rows)) {
        int choice = list_rows_total >= 43 ? 1 : 0;
        list_rows_total = 0;
        flags = vid_apply(choice, flags, font_in_use() ? &vga_fonts[static_cast<size_t>(current_font)]
                                                       : nullptr);
    } else {
        flags = vid_apply(-1, flags, nullptr);
    }
    cur_normal();
    vid_set_intensity(1);
    mouse_resume();
    vid_handed_over = 0;
    return flags;
}

ListCode vid_check_resize()
{
    bool resized = vio_check_resize();
    VioModeInfo m = current_mode();
    if (!scr.initialised)
        return ListCode::NONE;
    if (!resized && m.row == scr.rows && m.col == scr.cols)
        return ListCode::NONE;
    if (video.pending) {
        // The answer to the program's own request (the terminal may have trimmed it).
        video.pending = false;
    } else {
        // The user resized the window: that size is the one to keep and to give back.
        video.own_mode = false;
        startup_mode.row = m.row;
        startup_mode.col = m.col;
        startup_rows = m.row;
    }
    vid_apply(-1, 0, nullptr);
    return ListCode::REDRAW;
}

void vid_install_menu()
{
    main_menu_ops.line_mode = line_mode_op;
    main_menu_ops.font_count = font_count;
    main_menu_ops.next_font_text = next_font_text;
}
