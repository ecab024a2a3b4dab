// The start-up sequence in its fixed order, the logo screen and title line, and the
// screen hand-back at the end.
#include "app/startup.h"

#include "app/app.h"
#include "app/config.h"
#include "app/profile.h"
#include "app/start.h"
#include "app/texts.h"
#include "base/settings.h"
#include "commands/pfkeys.h"
#include "diskinfo/space.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "fileops/fileops.h"
#include "platform/dos.h"
#include "platform/kbd.h"
#include "platform/mou.h"
#include "platform/seams.h"
#include "platform/utext.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/keyboard.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "screen/video.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

SavedScreen saved_screen = {};

static char title_line[LIST_ROW_BYTES];

static int pf_shift(uint8_t *raw) { return keyboard_shift_state(raw); }
static int pf_columns() { return video.list_cols; }
static void pf_draw(const std::string &line) { bottom_line_show(line.c_str()); }

const char *startup_title_line(int width)
{
    if (width > LIST_ROW_BYTES - 1)
        width = LIST_ROW_BYTES - 1;
    std::memset(title_line, 0, sizeof title_line);
    text_toggle(TEXT_BANNER);
    char **lines = text_list(TEXT_BANNER);
    int taken = 0, sum = 0;
    while (taken < 3 && lines[taken][0]) {
        int len = static_cast<int>(std::strlen(lines[taken])) + 1;
        if (sum + len > width)
            break;
        sum += len;
        ++taken;
    }
    std::string text(static_cast<size_t>((width - sum) / 2), ' ');
    for (int i = 0; i < taken; ++i) {
        text += lines[i];
        text += ' ';
    }
    text_toggle(TEXT_BANNER);
    std::snprintf(title_line, sizeof title_line, "%s", text.c_str());
    return title_line;
}

// Writes one centred line of the logo screen.
static void logo_line(int row, const char *text, uint8_t attr)
{
    size_t bytes = utext_fit(text, std::strlen(text), scr.cols);
    int len = utext_width(text, bytes);
    scr_put_text(row, (scr.cols - len) / 2, attr, static_cast<int>(bytes), text);
}

void startup_logo_draw()
{
    uint8_t attr = saved_screen.attribute;

    std::string rule;
    for (int i = 0; i < scr.cols; ++i)
        rule += "\u2550";
    scr_put_text(0, 0, attr, static_cast<int>(rule.size()), rule.c_str());
    int row = 2;
    text_toggle(TEXT_LOGO);
    for (char **line = text_list(TEXT_LOGO); (*line)[0] && row < scr.rows - 2; ++line)
        logo_line(row++, *line, attr);
    text_toggle(TEXT_LOGO);
    ++row;
    text_toggle(TEXT_BANNER);
    for (char **line = text_list(TEXT_BANNER); (*line)[0] && row < scr.rows - 2; ++line)
        logo_line(row++, *line, attr);
    text_toggle(TEXT_BANNER);
    logo_line(scr.rows - 1, "Press any key to continue", attr);
    cur_hide();
}

void startup_logo()
{
    uint16_t size = static_cast<uint16_t>(scr.rows * scr.cols);
    std::vector<VioCell> saved(size);
    // The screen buffer is in memory: reading or writing it whole cannot fail.
    static_cast<void>(vio_read_cell_str(saved.data(), &size, 0, 0));
    startup_logo_draw();

    // One key leaves the logo: keyboard_get blocks without spinning (mouse events do not wake
    // an idle loop again and again) and answers Esc once input has ended for good. Clicks
    // meanwhile are dropped, not handed to the list.
    keyboard_get();
    if (mouse.mouse_handle != MOUSE_NO_HANDLE)
        static_cast<void>(mou_flush_que(mouse.mouse_handle)); // An open handle always flushes.

    static_cast<void>(vio_wrt_cell_str(saved.data(), size, 0, 0)); // In memory, as above.
}

int app_init(int argc, char **argv)
{
    int map_rc = dos_init();
    app_install_ops();
    start_state_clear();
    if (int rc = app_check_drive_map(map_rc))
        return rc;
    // The environment: history buffer, country data, the blink state, shell, prompts, stamp.
    if (int rc = app_alloc_history())
        return rc;
    if (int rc = app_read_country())
        return rc;
    saved_screen.intensity = {.type = VIO_STATE_INTENSITY, .value = 0};
    static_cast<void>(vio_get_state(&saved_screen.intensity)); // A known request type.
    for (auto step : {app_find_shell, app_set_prompts, app_stamp_start})
        if (int rc = step())
            return rc;
    // The screen model, and the colours and keys of the configuration file.
    msg.msg_box_offset = 7;
    scr_ensure_init();
    cnf_bind_program();
    {
        // MERVO.CNF and MERVO.PRO are looked for in the same directories: each is read once.
        struct SharedReads {
            SharedReads() { dos_share_dir_reads(true); }
            ~SharedReads() { dos_share_dir_reads(false); }
        } shared_reads;
        cnf_load();
        // The file specifications: the command line's, or "*.*".
        if (int rc = app_clear_specs())
            return rc;
        if (int rc = app_read_cmdline(argc, argv))
            return rc;
        if (int rc = app_default_spec())
            return rc;
        // The screen size, then the profile; the history grows to the final *PATHSZ.
        vid_read_geometry();
        prof_read(PROF_FORCE | PROF_STARTUP, argc, argv);
    }
    if (int rc = app_alloc_history())
        return rc;

    // The terminal is taken only now, so that fatal messages and profile warnings reach
    // the shell's own screen.
    if (!seam_keeps_terminal()) {
        if (vio_open() != 0) {
            dos_print(FATAL_TERMINAL);
            return 1;
        }
        // vio_open above took the terminal, which is all kbd_open needs.
        static_cast<void>(kbd_open());
        scr_init();
    }
    // What is given back at exit: the cursor, the attribute under it, the start mode.
    // The screen buffer and its cursor are in memory: these queries cannot fail.
    static_cast<void>(vio_get_cur_pos(&saved_screen.cursor_row, &saved_screen.cursor_col));
    VioCell cell = {0, 0};
    uint16_t len = 1;
    static_cast<void>(
        vio_read_cell_str(&cell, &len, saved_screen.cursor_row, saved_screen.cursor_col));
    saved_screen.attribute = cell.attr ? cell.attr : 7;
    scr.startup_attribute = saved_screen.attribute;
    color_state.color_table.slot[CLR_STARTUP] = saved_screen.attribute;
    saved_screen.mode.cb = sizeof saved_screen.mode;
    static_cast<void>(vio_get_mode(&saved_screen.mode)); // cb was set just above.

    // The program's own mode, the label line and a clear screen.
    vid_record_startup();
    vid_apply(-1, 0, video.vga_fonts.empty() ? nullptr : &video.vga_fonts[0]);
    vid_install_menu();
    list_layout(13);
    list_view.rows = video.list_rows;
    pf_line_ops = {.shift_state = pf_shift, .columns = pf_columns, .draw = pf_draw};
    pf_label_line(0, 0);
    bottom_line_show(pf.pf_line.c_str());
    scr_clear();
    static_cast<void>(vio_set_cur_pos(1, 0)); // Row 1 is on every screen.
    vid_set_intensity(1);

    // The mouse, with the pointer at the centre.
    if (settings.mouse)
        mouse_open(static_cast<int16_t>((scr.rows - 2) / 4), static_cast<int16_t>(scr.cols / 2),
                 0x7F, 1, 0);

    // The logo screen, then the title line in place of the labels when *LOGO is off.
    startup_logo();
    if (settings.logo == 0) {
        bottom_line_show(startup_title_line(video.list_cols));
        uint8_t raw = 0;
        pf.pf_set_shown = static_cast<int16_t>(keyboard_shift_state(&raw));
        settings.logo = -1;
    }

    list_register_keys();
    list_install_menu_ops();
    disk_install_menu();
    fop_install_menu();
    // The entry list, the whole-disk specifications, the first scan and free space.
    for (auto step : {app_reset_entries, app_whole_disk_specs, app_first_scan,
                      app_read_free_bytes})
        if (int rc = step())
            return rc;
    // Message boxes centre on the list again; the pointer shows.
    msg.msg_box_offset = 0;
    mouse_show();
    return 0;
}

void app_screen_release(int restore_start)
{
    vid_release(restore_start);
    static_cast<void>(vio_set_state(&saved_screen.intensity)); // Read back at the start.
    mouse_close();
    cur_normal();
    static_cast<void>(vio_set_cur_pos(1, 0)); // Row 1 is on every screen.
    vio_flush();
    kbd_close();
    vio_close();
}
