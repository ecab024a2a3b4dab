// The space utilization window. The figures are 64-bit: unit size, totals and available
// bytes of today's disks overflow 32 bits.
#include "diskinfo/space.h"

#include "base/build.h"
#include "base/disk.h"
#include "base/start.h"
#include "filelist/layout.h"
#include "platform/dos.h"
#include "screen/color.h"
#include "screen/mainmenu.h"
#include "screen/mouse.h"
#include "screen/screen.h"

#include <algorithm>
#include <cstring>

namespace {

// A figure right-aligned in 11 columns with the country's separator; longer ones whole.
struct Figure {
    char text[32];
    explicit Figure(int64_t value) { format_whole(value, text, sizeof text); }
};

// Inner width of the window as first laid out; the right edge stays at column 76.
constexpr int WINDOW_INNER = 46;
constexpr int WINDOW_RIGHT = 76;

// What the window shows of a drive, read once.
struct SpaceReport {
    char name[DISK_FS_NAME_SIZE] = "";
    bool have_alloc = false;
    bool have_volume = false;
    FsAllocate alloc{};
    FsInfo volume{};
};

SpaceReport read_report(int drive)
{
    SpaceReport r;
    if (FAT_BUILD)
        std::strcpy(r.name, "FAT");
    else
        disk_fs_name(drive + 1, r.name, sizeof r.name);
    auto number = static_cast<uint16_t>(drive + 1);
    r.have_alloc = drive >= 0 && drive <= 25 &&
                   dos_q_fs_info(number, 1, &r.alloc, sizeof r.alloc) == 0;
    r.have_volume = r.have_alloc && dos_q_fs_info(number, 2, &r.volume, sizeof r.volume) == 0;
    return r;
}

// The widest line the window writes for the report: the type line, and a figure longer than
// its 11 columns before the longest of the texts after it.
int report_width(const SpaceReport &r)
{
    int width = static_cast<int>(std::strlen("The type of file system for the disk is .")) +
                static_cast<int>(std::strlen(r.name[0] ? r.name : "unknown"));
    if (r.have_alloc) {
        uint64_t unit = static_cast<uint64_t>(r.alloc.cbSector) * r.alloc.cSectorUnit;
        const uint64_t figures[] = {unit * r.alloc.cUnit, unit * r.alloc.cUnitAvail, unit,
                                    r.alloc.cUnit, r.alloc.cUnitAvail};
        int figure = 11;
        for (uint64_t f : figures) {
            Figure shown(static_cast<int64_t>(f));
            figure = std::max(figure, static_cast<int>(std::strlen(shown.text)));
        }
        int text = static_cast<int>(std::strlen("  bytes allocated in user files."));
        width = std::max(width, figure + text);
    }
    return width;
}

int16_t space_op(int16_t &close_flag)
{
    (void)close_flag;
    return disk_info_window();
}

void write_report(int drive, const SpaceReport &report, Window &w)
{
    char letter = static_cast<char>('A' + std::clamp(drive, 0, 25));
    const char *name = report.name;
    const FsAllocate &alloc = report.alloc;
    const FsInfo &volume = report.volume;
    bool have_alloc = report.have_alloc;
    bool have_volume = report.have_volume;

    win_printf(w, "The type of file system for the disk is %s.", name[0] ? name : "unknown");
    if (!have_alloc) {
        // Nothing is known of a drive that cannot be queried: no figures at all.
        win_printf(w, "\n Drive %c: is not ready.\n", letter);
        win_printf(w, "\n Its space cannot be read.");
        return;
    }
    int label_len = have_volume ? std::min<int>(volume.cchVolLabel, 12) : 0;
    label_len = static_cast<int>(strnlen(volume.szVolLabel, static_cast<size_t>(label_len)));
    if (label_len > 0)
        win_printf(w, "\n The volume label in drive %c is %.*s.\n", letter, label_len,
                   volume.szVolLabel);
    else
        win_printf(w, "\n Volume in drive %c has no label.\n", letter);

    uint64_t unit = static_cast<uint64_t>(alloc.cbSector) * alloc.cSectorUnit;
    uint64_t total = unit * alloc.cUnit;
    uint64_t available = unit * alloc.cUnitAvail;
    uint64_t allocated = total > available ? total - available : 0;
    win_printf(w, "\n%11s  bytes total disk space.", Figure(static_cast<int64_t>(total)).text);
    win_printf(w, "\n%11s  bytes allocated in user files.",
               Figure(static_cast<int64_t>(allocated)).text);
    win_printf(w, "\n%11s  bytes available on disk.\n", Figure(static_cast<int64_t>(available)).text);
    win_printf(w, "\n%11s  bytes in each allocation unit.", Figure(static_cast<int64_t>(unit)).text);
    win_printf(w, "\n%11s  total allocation units.", Figure(static_cast<int64_t>(alloc.cUnit)).text);
    win_printf(w, "\n%11s  available allocation units.",
               Figure(static_cast<int64_t>(alloc.cUnitAvail)).text);
}

void define_window(const SpaceReport &report, Window &w)
{
    scr_ensure_init();
    // Figures of today's disks and long type names outgrow the 46 columns: the window then
    // grows to the left, one column past the widest line (a line filling the width would
    // wrap the cursor and leave a blank line after it).
    int inner = std::max(WINDOW_INNER, report_width(report) + 1);
    int screen_rows = screen_window.bottom - screen_window.top + 1;
    int left = std::max(0, WINDOW_RIGHT - inner - 1);
    win_define(screen_rows == 12 ? 0 : 1, 13, left, WINDOW_RIGHT, 0, 0, BORDER_SINGLE, w);
    w.color = CLR_WINDOWS;
    w.border_color = CLR_WINDOWS;
    w.restore_on_close = 1;
}

} // namespace

void disk_info_write(int drive, Window &w)
{
    write_report(drive, read_report(drive), w);
}

void disk_info_define(int drive, Window &w)
{
    define_window(read_report(drive), w);
}

int16_t disk_info_window()
{
    scr_ensure_init();
    mouse_hide();
    Window w{};
    // One reading of the drive sizes the window and fills it.
    SpaceReport report = read_report(start_state.cur_drive);
    define_window(report, w);
    if (win_open(w)) {
        write_report(start_state.cur_drive, report, w);
        // The key stays in the queue for the menu that opened the window.
        mouse_wait_click();
        win_close(w);
    }
    mouse_show();
    return 27;
}

void disk_install_menu()
{
    main_menu_ops.space = space_op;
}
