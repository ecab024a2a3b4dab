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

VideoState video;
VidListOps vid_list_ops = {};

namespace {

// A font file holds 256 patterns of 1 to 32 scan lines each.
constexpr long FONT_MAX_BYTES = 256L * 32;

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
    static_cast<void>(vio_get_mode(&m)); // A mode that cannot be read stays zeroed.
    return m;
}

bool font_in_use()
{
    return video.current_font >= 0 &&
           static_cast<size_t>(video.current_font) < video.vga_fonts.size();
}

// The screen model and the list follow a new size: steps of a mode change.
void rebuild_for_new_size()
{
    vid_set_intensity(1);
    video.list_rows = static_cast<int16_t>(video.list_rows_total - 2);
    if (vid_list_ops.resized)
        vid_list_ops.resized();
    scr_init();
    scr.screen_window.color = CLR_DEFAULT;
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
    return static_cast<int>(video.vga_fonts.size());
}

const char *next_font_text()
{
    if (video.vga_fonts.empty())
        return nullptr;
    size_t next = font_in_use() ? (static_cast<size_t>(video.current_font) + 1) % video.vga_fonts.size() : 0;
    return video.vga_fonts[next].name.c_str();
}

} // namespace

void vid_record_startup()
{
    video.startup_mode = current_mode();
    video.startup_rows = video.startup_mode.row;
    VioState state{.type = VIO_STATE_INTENSITY, .value = 0};
    video.startup_intensity = vio_get_state(&state) == 0 ? state.value : 0;
    // No stored size yet: the first vid_apply always builds the screen model.
    video.list_rows_total = 0;
    // Who set the size starts over: the start mode is the terminal's own.
    video.own_mode = false;
    video.pending = false;
    video.asked_rows = 0;
    video.asked_cols = 0;
}

void vid_reset_state()
{
    video = VideoState{};
}

void vid_read_geometry()
{
    VioModeInfo m = current_mode();
    video.list_rows_total = static_cast<int16_t>(std::clamp<int>(m.row, 12, 60));
    video.list_cols = static_cast<int16_t>(std::clamp<int>(m.col, 80, 132));
}

void vid_set_lines(int choice)
{
    if (choice != 0 && choice != 1)
        return;
    int hid = mouse_hide();
    VioModeInfo m = video.startup_mode.row ? video.startup_mode : current_mode();
    // The terminal keeps the width the user gave it; only the line count changes.
    m.col = current_mode().col;
    m.row = choice == 0 ? 25 : 43;
    m.hres = choice == 0 ? 720 : 640;
    m.vres = choice == 0 ? 400 : 350;
    note_request(m);
    static_cast<void>(vio_set_mode(&m)); // A refused size shows as a size that did not change.
    if (hid)
        mouse_show();
}

ErrorCode vid_load_font(int cols, const char *path)
{
    if (!path || !path[0])
        return ERR_SOURCE_NOT_FOUND;
    int file = crt_open(path, CRT_READ);
    if (file < 0)
        return ERR_SOURCE_NOT_FOUND;
    auto *data = static_cast<uint8_t *>(std::malloc(FONT_MAX_BYTES + 1));
    if (!data) {
        static_cast<void>(crt_close(file)); // Closing a file only read cannot lose data.
        return ERR_NO_MEMORY;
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
    static_cast<void>(crt_close(file)); // Closing a file only read cannot lose data.
    ErrorCode result = ERR_NONE;
    if (failed || size == 0 || size % 256 != 0 || size > FONT_MAX_BYTES) {
        result = ERR_BAD_FORMAT;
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
    static_cast<void>(vio_set_state(&s)); // A display without the setting keeps its own.
}

int vid_apply(int choice, int flags, const VgaFont *font)
{
    scr_ensure_init();
    if (scr.ega_capable) {
        // Columns 0: the font mode keeps the terminal's width.
        if (font)
            // A font that cannot be loaded leaves the mode; the geometry read below tells.
            static_cast<void>(vid_load_font(0, font->path.c_str()));
        else
            vid_set_lines(choice);
    }
    int16_t old_cols = video.list_cols;
    int16_t old_rows = video.list_rows_total;
    vid_read_geometry();
    VioModeInfo m = current_mode();
    // A terminal that took the size at once has answered; one that did so later shows up
    // as a resize at the next wait.
    if (video.pending && m.row == video.asked_rows && m.col == video.asked_cols)
        video.pending = false;
    // A size change the list clamps away still changes the screen model.
    if (old_cols != video.list_cols || old_rows != video.list_rows_total || m.row != scr.rows ||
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
    if (video.vga_fonts.empty()) {
        if (current_mode().row < 43) {
            static_cast<void>(vid_apply(1, 0, nullptr)); // The list redraws at any size.
            result = ListCode::TOP;
        } else {
            static_cast<void>(vid_apply(0, 0, nullptr)); // The list redraws at any size.
            result = ListCode::ROW_ONE;
        }
    } else if (video.vga_fonts.size() == 1) {
        scr_beep();
        return ListCode::NONE;
    } else {
        size_t next = font_in_use() ? (static_cast<size_t>(video.current_font) + 1) % video.vga_fonts.size()
                                    : 0;
        video.current_font = static_cast<int>(next);
        static_cast<void>(vid_apply(0, 0, &video.vga_fonts[next])); // The list redraws at any size.
        result = ListCode::TOP;
    }
    if (vid_list_ops.toggled)
        vid_list_ops.toggled();
    cur_set_shape(video.vid_cursor_shape);
    return result;
}

void vid_release(int restore)
{
    if (restore && video.own_mode && (font_in_use() || video.list_rows_total != video.startup_rows) &&
        video.startup_mode.row)
        static_cast<void>(vio_set_mode(&video.startup_mode)); // a size the screen had
    mouse_hide();
    scr_clear();
    scr_set_border_color(0);
    cur_normal();
    static_cast<void>(vio_set_cur_pos(1, 0)); // a screen of one row keeps the cursor where it is
    vid_set_intensity(video.startup_intensity);
    video.vid_handed_over = 1;
    if (vid_list_ops.handed_over)
        vid_list_ops.handed_over();
    vio_release();
}

int vid_resume(int flags)
{
    vio_resume();
    VioModeInfo m = current_mode();
    int rows = std::clamp<int>(m.row, 12, 60);
    if (video.vid_handed_over && video.own_mode && (font_in_use() || video.list_rows_total != rows)) {
        int choice = video.list_rows_total >= 43 ? 1 : 0;
        video.list_rows_total = 0;
        flags = vid_apply(choice, flags, font_in_use() ? &video.vga_fonts[static_cast<size_t>(video.current_font)]
                                                       : nullptr);
    } else {
        flags = vid_apply(-1, flags, nullptr);
    }
    cur_normal();
    vid_set_intensity(1);
    mouse_resume();
    video.vid_handed_over = 0;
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
        video.startup_mode.row = m.row;
        video.startup_mode.col = m.col;
        video.startup_rows = m.row;
    }
    static_cast<void>(vid_apply(-1, 0, nullptr)); // The list redraws at any size.
    return ListCode::REDRAW;
}

void vid_install_menu()
{
    main_menu_ops.line_mode = line_mode_op;
    main_menu_ops.font_count = font_count;
    main_menu_ops.next_font_text = next_font_text;
}
