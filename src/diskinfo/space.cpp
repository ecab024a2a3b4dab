// The space utilization window. The figures are 64-bit: unit size, totals and available
// bytes of today's disks overflow 32 bits.
#include "diskinfo/space.h"

#include "base/disk.h"
#include "base/start.h"
#include "filelist/layout.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/mainmenu.h"
#include "screen/mouse.h"
#include "screen/screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A figure with the country's separator, right-aligned in the figure column.
struct Figure {
    char text[32];
    explicit Figure(uint64_t value) { format_whole(static_cast<int64_t>(value), text, sizeof text); }
};

// The window as first laid out: 46 columns inside, from column 29 to 76; figures in 11
// columns.
constexpr int WINDOW_INNER = 46;
constexpr int WINDOW_LEFT = 29;
constexpr int FIGURE_COLUMNS = 11;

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

// The lines of the window, one per client row (empty rows included).
std::vector<std::string> report_lines(int drive, const SpaceReport &report)
{
    char letter = static_cast<char>('A' + std::clamp(drive, 0, 25));
    const FsAllocate &alloc = report.alloc;
    const FsInfo &volume = report.volume;
    char line[160];
    std::vector<std::string> lines;
    std::snprintf(line, sizeof line, "The type of file system for the disk is %s.",
                  report.name[0] ? report.name : "unknown");
    lines.push_back(line);
    if (!report.have_alloc) {
        // Nothing is known of a drive that cannot be queried: no figures at all.
        std::snprintf(line, sizeof line, " Drive %c: is not ready.", letter);
        lines.insert(lines.end(), {line, "", " Its space cannot be read."});
        return lines;
    }
    int label_len = report.have_volume ? std::min<int>(volume.cchVolLabel, 12) : 0;
    label_len = static_cast<int>(strnlen(volume.szVolLabel, static_cast<size_t>(label_len)));
    // A UTF-8 label cut at its twelfth byte loses the part of a character left at the end.
    for (int cut = 1; cut <= 3 && cut < label_len; ++cut)
        if (!utext_valid(volume.szVolLabel, static_cast<size_t>(label_len)) &&
            utext_valid(volume.szVolLabel, static_cast<size_t>(label_len - cut))) {
            label_len -= cut;
            break;
        }
    if (label_len > 0)
        std::snprintf(line, sizeof line, " The volume label in drive %c is %.*s.", letter,
                      label_len, volume.szVolLabel);
    else
        std::snprintf(line, sizeof line, " Volume in drive %c has no label.", letter);
    lines.push_back(line);
    lines.push_back("");

    uint64_t unit = static_cast<uint64_t>(alloc.cbSector) * alloc.cSectorUnit;
    uint64_t total = unit * alloc.cUnit;
    uint64_t available = unit * alloc.cUnitAvail;
    uint64_t allocated = total > available ? total - available : 0;
    const struct {
        uint64_t value;
        const char *text;
    } figures[] = {
        {total, "  bytes total disk space."},
        {allocated, "  bytes allocated in user files."},
        {available, "  bytes available on disk."},
        {0, nullptr},
        {unit, "  bytes in each allocation unit."},
        {alloc.cUnit, "  total allocation units."},
        {alloc.cUnitAvail, "  available allocation units."},
    };
    // One column for all figures, as wide as the widest: today's disks need up to 15 digits
    // with their separators, and ragged figures would be hard to compare.
    int column = FIGURE_COLUMNS;
    for (const auto &f : figures)
        if (f.text)
            column = std::max(column, static_cast<int>(std::strlen(Figure(f.value).text)));
    for (const auto &f : figures) {
        if (!f.text) {
            lines.push_back("");
            continue;
        }
        std::snprintf(line, sizeof line, "%*s%s", column, Figure(f.value).text, f.text);
        lines.push_back(line);
    }
    return lines;
}

int16_t space_op(int16_t &close_flag)
{
    (void)close_flag;
    return disk_info_window();
}

void write_report(int drive, const SpaceReport &report, Window &w)
{
    // Each line at its own row: a line that fills the width exactly wraps nothing.
    std::vector<std::string> lines = report_lines(drive, report);
    for (size_t row = 0; row < lines.size(); ++row)
        if (!lines[row].empty())
            win_write_at(static_cast<int>(row), 0, w, lines[row].c_str());
}

void define_window(int drive, const SpaceReport &report, Window &w)
{
    scr_ensure_init();
    int inner = WINDOW_INNER;
    for (const std::string &line : report_lines(drive, report))
        inner = std::max(inner, utext_width(line));
    // A wider window grows to the right first, up to the screen's edge, so the main menu
    // it was opened from keeps its frame; only what still does not fit goes to the left.
    int last_col = scr.cols - 1;
    inner = std::min(inner, last_col - 1);
    int right = std::min(last_col, WINDOW_LEFT + inner + 1);
    int left = right - inner - 1;
    int screen_rows = scr.screen_window.bottom - scr.screen_window.top + 1;
    win_define(screen_rows == 12 ? 0 : 1, 13, left, right, 0, 0, BORDER_SINGLE, w);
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
    define_window(drive, read_report(drive), w);
}

int16_t disk_info_window()
{
    scr_ensure_init();
    mouse_hide();
    Window w{};
    // One reading of the drive sizes the window and fills it.
    SpaceReport report = read_report(start_state.cur_drive);
    define_window(start_state.cur_drive, report, w);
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
