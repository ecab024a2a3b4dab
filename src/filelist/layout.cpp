// The list layout: row texts built from entries (name, command field, size, date, time and
// attributes), their drawing in the row colours, the status line and the bottom line.
#include "filelist/layout.h"

#include "base/path.h"
#include "base/settings.h"
#include "base/start.h"
#include "filelist/listview.h"
#include "filelist/view.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/utext.h"
#include "platform/vio.h"
#include "screen/color.h"
#include "screen/mouse.h"
#include "screen/screen.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

ListLayout list_layout_state;

void list_layout_reset_state()
{
    list_layout_state = {};
}

namespace {

constexpr const char *MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int width_of_list()
{
    return std::clamp<int>(video.list_cols, 80, LIST_ROW_COLS);
}

bool mouse_present()
{
    return mouse.mouse_handle != MOUSE_NO_HANDLE;
}

// Writes cells[0..n) at (row, col) in one write, cut at the list width and at the screen
// edge so that nothing wraps onto the next row. A double-width character that the edge
// would cut in half shows as a blank, and so does a right half without its left one.
void put_cells(int row, int col, uint8_t attr, const uint32_t *chars, int n)
{
    scr_ensure_init();
    int right = std::min<int>(scr.cols, width_of_list());
    if (row < 0 || row >= scr.rows || col < 0 || col >= right)
        return;
    n = std::min(n, right - col);
    if (n <= 0)
        return;
    VioCell cells[LIST_ROW_COLS];
    for (int i = 0; i < n; ++i)
        cells[i] = VioCell{chars[i], attr};
    if (cells[0].ch == VIO_WIDE_TAIL)
        cells[0].ch = ' ';
    if (vio_cell_width(cells[n - 1]) == 2)
        cells[n - 1].ch = ' ';
    int hid = mouse_hide_on_row(row);
    const auto count = static_cast<uint16_t>(n);
    const auto at_row = static_cast<uint16_t>(row);
    const auto at_col = static_cast<uint16_t>(col);
    // A row the screen cannot take is drawn again with the next full redraw.
    static_cast<void>(vio_wrt_cell_str(cells, count, at_row, at_col)); // redrawn in full later
    if (hid)
        mouse_show();
}

// Writes the NUL-terminated UTF-8 text in n columns at (row, col), blank-filled after it.
void put_text(int row, int col, uint8_t attr, const char *text, int n)
{
    n = std::min(n, LIST_ROW_COLS);
    if (n <= 0)
        return;
    uint32_t cells[LIST_ROW_COLS];
    list_text_cells(text, std::strlen(text), n, cells);
    put_cells(row, col, attr, cells, n);
}

void put_arrow(int row, int col, uint32_t glyph)
{
    put_cells(row, col, color_attr(CLR_REVERSE), &glyph, 1);
}

char country_separator(char c, char fallback)
{
    // A zero separator would put a NUL in the middle of the row text, so the fallback stands in
    // for it.
    return c ? c : fallback;
}

// Puts ASCII text into cells (a byte that is not ASCII shows the replacement glyph).
void put_ascii(uint32_t *to, const char *text, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        to[i] = c >= 0x20 && c < 0x7F ? c : UTEXT_REPLACEMENT;
    }
}

// A name that the 8 + 3 columns show completely.
bool fits_8_3(const char *name)
{
    const char *dot = std::strrchr(name, '.');
    size_t len = std::strlen(name);
    if (!dot)
        return utext_width(name, len) <= 8;
    size_t base = static_cast<size_t>(dot - name);
    if (base == 0 || utext_width(name, base) > 8 || utext_width(dot + 1, len - base - 1) > 3)
        return false;
    return std::memchr(name, '.', base) == nullptr;
}

bool only_dots(const char *name)
{
    return name[0] == '.' && name[std::strspn(name, ".")] == '\0';
}

void fill_name(uint32_t *t, const char *name)
{
    int area = list_layout_state.list_name_width + 4;
    bool long_names = !FAT_BUILD && start_state.long_names;
    // A long-name drive shows a name that the 8 + 3 columns would cut whole; "." and ".."
    // are never split.
    bool whole = (long_names && (area > 17 || !fits_8_3(name))) || only_dots(name);
    size_t len = std::strlen(name);
    if (whole) {
        list_text_cells_marked(name, len, list_layout_state.list_name_width + 3, t);
        return;
    }
    // The extension follows the last dot: '.' is one byte that no other character of
    // UTF-8 (nor an invalid byte) contains, so the byte search finds a character.
    const char *dot = std::strrchr(name, '.');
    if (!dot) {
        list_text_cells_marked(name, len, 8, t);
        return;
    }
    list_text_cells_marked(name, static_cast<size_t>(dot - name), 8, t);
    list_text_cells_marked(dot + 1, std::strlen(dot + 1), 3, t + 10);
}

void fill_info(uint32_t *t, const FileEntry *e)
{
    uint32_t *cells = t + (width_of_list() - LIST_INFO_WIDTH);
    if (e->attr & FILE_DIRECTORY) {
        put_ascii(cells + 2, "<DIR>", 5);
        return;
    }
    char text[LIST_INFO_WIDTH + 16];
    const CountryInfo &c = start_state.country;
    char *p = format_size(list_layout_state.size_in_k, list_layout_state.size_in_k ? 6 : 10,
                          e->size, text);
    *p++ = ' ';
    p = format_date(list_layout_state.size_in_k, c.date_format,
                    country_separator(c.date_separator[0], '-'), e->date, p);
    *p++ = ' ';
    p = format_time(e->time, p);
    *p++ = ' ';
    size_t n = static_cast<size_t>(p - text);
    put_ascii(cells, text, n);
    uint32_t *flags = cells + n;
    std::fill_n(flags, 4, LIST_GLYPH_DOT);
    if (entry_list.mode == LIST_MODE_DIRECTORY) {
        if (e->attr & FILE_READONLY)
            flags[0] = 'r';
        if (e->attr & FILE_ARCHIVED)
            flags[1] = 'a';
        if (e->attr & FILE_HIDDEN)
            flags[2] = 'h';
        if (e->attr & FILE_SYSTEM)
            flags[3] = 's';
    }
}

void fill_command(int16_t row, uint32_t *t, const char *command)
{
    size_t len = std::strlen(command);
    int width = list_layout_state.cmd_width;
    // The field's width is counted in columns, as the screen shows the command.
    if (utext_width(command, len) > list_layout_state.cmd_width) {
        list_layout_state.list_row_state[row] = ROW_WIDE;
        width = list_layout_state.cmd_width + LIST_INFO_WIDTH;
    }
    // The field covers what lay under it (the info area of a wide row); its last column
    // stays blank.
    width = std::min(width, width_of_list() - list_layout_state.list_field_start);
    if (width <= 0)
        return;
    std::fill_n(t + list_layout_state.list_field_start, width, static_cast<uint32_t>(' '));
    list_text_cells(command, len, width - 1, t + list_layout_state.list_field_start);
}

bool valid_row(int16_t row)
{
    return row >= 1 && row <= video.list_rows && row <= LIST_MAX_ROWS;
}

void blank_row(int16_t row)
{
    std::fill_n(list_layout_state.list_row_cells[row - 1], LIST_ROW_COLS,
                static_cast<uint32_t>(' '));
}

// A path that fits in `cols` columns: a longer one loses its start to "...", beginning at a
// component's backslash when one lies in the part kept (no character is split).
std::string cut_start_to_columns(const std::string &path, int cols)
{
    cols = std::max(cols, 4);
    const char *p = path.c_str();
    size_t len = path.size();
    if (utext_width(p, len) <= cols)
        return path;
    size_t from = len;
    int used = 0;
    while (from > 0) {
        size_t prev = utext_prev(p, from);
        int w = utext_width(p + prev, from - prev);
        if (used + w > cols - 3)
            break;
        used += w;
        from = prev;
    }
    // Marks left without their base go with it.
    for (uint32_t cp = 0; from < len;) {
        size_t step = utext_next(p + from, len - from, &cp);
        if (!utext_is_combining(cp))
            break;
        from += step;
    }
    size_t sep = path.find('\\', from);
    if (sep != std::string::npos && sep + 1 < len)
        from = sep;
    return "..." + path.substr(from);
}

// The unit forms: the value in K, M, G ... right-aligned before its unit letter in the
// last column, in the first unit whose digits fit.
void unit_form(int64_t size, int width, char *target)
{
    static const char UNITS[] = "KMGTPE";
    char digits[24];
    for (int u = 0; UNITS[u]; ++u) {
        // The shift rounds down. For 120,000,000 bytes in 6 columns, 117187 K needs six digits
        // where five are free, so the next unit gives "  114M".
        int64_t v = size >> (10 * (u + 1));
        int n = std::snprintf(digits, sizeof digits, "%" PRId64, v);
        if (n <= width - 1 || !UNITS[u + 1]) {
            n = std::min(n, width - 1);
            std::memcpy(target + width - 1 - n, digits, static_cast<size_t>(n));
            target[width - 1] = UNITS[u];
            return;
        }
    }
}

} // namespace

// ---- Cells ----

int list_text_cells(const char *text, size_t len, int cols, uint32_t *to)
{
    if (cols <= 0)
        return 0;
    cols = std::min(cols, LIST_ROW_COLS);
    VioCell cells[LIST_ROW_COLS];
    int n = vio_text_cells(text, len, 0, cells, cols);
    for (int i = 0; i < n; ++i)
        to[i] = cells[i].ch;
    std::fill(to + n, to + cols, static_cast<uint32_t>(' '));
    return n;
}

void list_text_cells_marked(const char *text, size_t len, int cols, uint32_t *to)
{
    if (cols <= 0)
        return;
    cols = std::min(cols, LIST_ROW_COLS);
    // One column more than the field tells whether the text goes on past it.
    VioCell cells[LIST_ROW_COLS + 1];
    int n = vio_text_cells(text, len, 0, cells, cols + 1);
    if (n <= cols) {
        for (int i = 0; i < n; ++i)
            to[i] = cells[i].ch;
        std::fill(to + n, to + cols, static_cast<uint32_t>(' '));
        return;
    }
    int keep = cols - 1;
    for (int i = 0; i < keep; ++i)
        to[i] = cells[i].ch;
    // A double-width character across the mark's column gives way to a blank.
    if (keep > 0 && cells[keep].ch == VIO_WIDE_TAIL)
        to[keep - 1] = ' ';
    to[keep] = LIST_GLYPH_CUT;
}

std::string list_cells_text(const uint32_t *cells, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += vio_cell_text(VioCell{cells[i], 0});
    return s;
}

std::string list_row_string(int16_t row)
{
    if (!valid_row(row))
        return {};
    return list_cells_text(list_layout_state.list_row_cells[row - 1], width_of_list());
}

void list_draw_cells(int16_t row, int col, int n, uint8_t attr)
{
    if (!valid_row(row) || col < 0 || col >= LIST_ROW_COLS)
        return;
    n = std::min(n, LIST_ROW_COLS - col);
    put_cells(row, col, attr, list_layout_state.list_row_cells[row - 1] + col, n);
}

// ---- Formats ----

int format_whole(int64_t value, char *out, size_t size)
{
    if (!out || size == 0)
        return 0;
    if (value < 0)
        value = 0;
    char sep = country_separator(start_state.country.thousands_separator[0], ',');
    char digits[24];
    int n = std::snprintf(digits, sizeof digits, "%" PRId64, value);
    char text[32];
    int len = 0;
    for (int i = 0; i < n; ++i) {
        // A separator goes in wherever the number of digits left is a multiple of three: 1234567
        // gets one before the 2 and one before the 5.
        if (i > 0 && (n - i) % 3 == 0)
            text[len++] = sep;
        text[len++] = digits[i];
    }
    text[len] = '\0';
    // A short buffer loses the last digits, and the return value is the length actually copied,
    // not the length needed.
    size_t copy = std::min(static_cast<size_t>(len), size - 1);
    std::memcpy(out, text, copy);
    out[copy] = '\0';
    return static_cast<int>(copy);
}

char *format_size(int in_k, int width, int64_t size, char *target)
{
    if (width <= 0)
        return target;
    // Exactly `width` characters are written, right-aligned and without a terminator, so the
    // result can go straight into a row.
    std::memset(target, ' ', static_cast<size_t>(width));
    if (size < 0)
        size = 0;
    if (!in_k) {
        char text[32];
        int n = format_whole(size, text, sizeof text);
        // In 10 columns 12,345,678,901 needs 14 characters, so it becomes " 12056327K" instead.
        if (n <= width)
            std::memcpy(target + width - n, text, static_cast<size_t>(n));
        else
            unit_form(size, width, target);
        return target + width;
    }
    if (size >= 1024 || width < 5) {
        unit_form(size, width, target);
        return target + width;
    }
    // Below 1 K: hundredths of a kilobyte from the digits of size / 10.
    int64_t d = size / 10;
    // 45 bytes give d = 4 and ".04K", 512 give 51 and ".51K", and 1000 or more give "1K".
    char text[8];
    if (d < 10)
        std::snprintf(text, sizeof text, ".0%d", static_cast<int>(d));
    else if (d < 100)
        std::snprintf(text, sizeof text, ".%d", static_cast<int>(d));
    else
        std::snprintf(text, sizeof text, "1");
    size_t n = std::strlen(text);
    std::memcpy(target + width - 1 - n, text, n);
    target[width - 1] = 'K';
    return target + width;
}

char *format_date(int kind, int format, char separator, uint16_t date, char *target)
{
    // An unknown format writes nothing and returns `target` unmoved, so the caller's next part
    // starts where the date would have been.
    if (format < 0 || format > 2)
        return target;
    int year = fdate_year(date);
    int month = fdate_month(date);
    int day = fdate_day(date);
    char text[32];
    int n;
    if (kind == 0) {
        int yy = year % 100;
        // Format 0 is month-day-year, 1 day-month-year, 2 year-month-day. 5 March 1998 gives "
        // 3-05-98", " 5-03-98" or "98-03-05", 8 columns each.
        int a = format == 0 ? month : format == 1 ? day : yy;
        int b = format == 0 ? day : month;
        int c = format == 0 ? yy : format == 1 ? yy : day;
        n = std::snprintf(text, sizeof text, "%2d%c%02d%c%02d", a, separator, b, separator, c);
    } else {
        // The month field of a packed date can hold 0 or 13 to 15, which lie outside the table;
        // the question marks keep the three columns.
        const char *name = month >= 1 && month <= 12 ? MONTHS[month - 1] : "???";
        // Both forms take 12 columns: "Mar  5, 1998" for format 0 and " 5 Mar, 1998" for the other
        // two.
        if (format == 0)
            n = std::snprintf(text, sizeof text, "%s %2.1d, %4.4d", name, day, year);
        else
            n = std::snprintf(text, sizeof text, "%2.1d %s, %4.4d", day, name, year);
    }
    n = std::clamp(n, 0, static_cast<int>(sizeof text) - 1);
    std::memcpy(target, text, static_cast<size_t>(n));
    return target + n;
}

char *format_time(uint16_t time, char *target)
{
    const CountryInfo &c = start_state.country;
    int hour = ftime_hour(time);
    int minute = ftime_minute(time);
    char suffix = ' ';
    if (!(c.time_format & CTRY_TIME_24H)) {
        // The 12-hour clock has no hour 0: midnight is 12:00a and noon 12:00p.
        suffix = hour >= 12 ? 'p' : 'a';
        hour %= 12;
        if (hour == 0)
            hour = 12;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%2d%c%02d%c", hour, country_separator(c.time_separator[0], ':'),
                  minute, suffix);
    std::memcpy(target, text, 6);
    return target + 6;
}

// ---- Rows ----

void list_layout(int16_t name_width)
{
    if (FAT_BUILD)
        name_width = 13;
    name_width = std::clamp<int16_t>(name_width, 13, 30);
    list_layout_state.list_name_width = name_width;
    list_view.name_width = name_width;
    list_layout_state.list_field_start = static_cast<int16_t>(name_width + 4);
    list_layout_state.cmd_width =
        static_cast<int16_t>(std::max(1, width_of_list() - name_width - 35));
}

void list_build_row(int draw, int16_t row, const FileEntry *entry)
{
    if (!valid_row(row))
        return;
    list_layout_state.list_row_state[row] = ROW_NORMAL;
    blank_row(row);
    if (!entry || entry->mark == MARK_REMOVED || !entry->name)
        return;
    uint32_t *t = list_layout_state.list_row_cells[row - 1];
    fill_name(t, entry->name);
    // The FAT build shows the platform's upper-case 8.3 names in lower case when asked; the
    // entry keeps its name.
    if (FAT_BUILD && settings.uppercase == 0)
        for (int i = 0; i < list_layout_state.list_name_width + 3; ++i)
            if (t[i] >= 'A' && t[i] <= 'Z')
                t[i] = t[i] - 'A' + 'a';
    fill_info(t, entry);
    if (entry->command && entry->command[0])
        fill_command(row, t, entry->command);
    if (draw == 1 && !list_layout_state.list_screen_stale)
        list_draw_row(entry->mark, row, row == list_view.row);
}

void list_row_empty(int draw, int16_t row)
{
    if (!valid_row(row))
        return;
    list_layout_state.list_row_state[row] = ROW_EMPTY;
    blank_row(row);
    if (draw == 1 && !list_layout_state.list_screen_stale)
        list_draw_cells(row, 0, width_of_list(), color_attr(CLR_DEFAULT));
}

// An attribute with its foreground and background colours exchanged. The background has
// three bits, so the foreground's intensity is dropped; bit 7 (blink or a bright
// background) is dropped too, as its meaning depends on the display state.
static uint8_t exchanged(uint8_t attr)
{
    return static_cast<uint8_t>(((attr & 0x07) << 4) | ((attr >> 4) & 0x07));
}

// True when the text of `attr` can be read apart from its own background and the row
// does not look like an ordinary or a tagged row.
static bool marks_cursor(uint8_t attr, uint8_t tag, uint8_t plain)
{
    bool legible = (attr & 0x07) != ((attr >> 4) & 0x07) || (attr & 0x08);
    return legible && attr != tag && attr != plain;
}

uint8_t list_cursor_tag_attr()
{
    uint8_t tag = color_attr(CLR_TAG);
    uint8_t plain = color_attr(CLR_DEFAULT);
    uint8_t reverse = color_attr(CLR_REVERSE);
    // The last two change only the text's brightness or colour, for a table where Tag,
    // Reverse and Default leave nothing else.
    uint8_t brighter = static_cast<uint8_t>(tag ^ 0x08);
    uint8_t other = static_cast<uint8_t>(tag ^ 0x0F);
    for (uint8_t attr : {exchanged(tag), reverse, exchanged(reverse), brighter, other})
        if (marks_cursor(attr, tag, plain))
            return attr;
    return reverse;
}

uint8_t list_row_attr(int16_t mark, int is_cursor)
{
    if (mark == MARK_TAGGED)
        return is_cursor ? list_cursor_tag_attr() : color_attr(CLR_TAG);
    return color_attr(is_cursor ? CLR_REVERSE : CLR_DEFAULT);
}

int list_draw_row(int16_t mark, int16_t row, int is_cursor)
{
    if (!valid_row(row) || list_layout_state.list_row_state[row] == ROW_EMPTY)
        return 0;
    list_draw_cells(row, 0, width_of_list(), list_row_attr(mark, is_cursor));
    return 1;
}

void list_redraw_all()
{
    list_layout_state.list_screen_stale = 0;
    int32_t current = static_cast<int32_t>(list_view.top + list_view.row - 1);
    status_show_depth(list_ops.history_depth ? list_ops.history_depth() : 0);
    status_show_path(current);
    status_show_total();
    status_show_count(entry_list.last);
    uint32_t blank[LIST_ROW_COLS];
    std::fill_n(blank, LIST_ROW_COLS, static_cast<uint32_t>(' '));
    for (int16_t row = 1; row <= video.list_rows && row <= LIST_MAX_ROWS; ++row) {
        int index = list_view.top + row - 1;
        const FileEntry *e = entry_list.entries && index >= 1 && index <= entry_list.last
                                 ? &entry_list.entries[index]
                                 : nullptr;
        if (list_layout_state.list_row_state[row] == ROW_EMPTY || !e || e->mark == MARK_REMOVED) {
            put_cells(row, 0, color_attr(CLR_DEFAULT), blank, width_of_list());
            continue;
        }
        list_draw_cells(row, 0, width_of_list(), list_row_attr(e->mark, 0));
    }
    bottom_line_show(list_layout_state.bottom.c_str());
}

// ---- Status line and bottom line ----

void status_show_depth(int16_t depth)
{
    char digits[24];
    std::snprintf(digits, sizeof digits, "  LVL %2d ", depth);
    std::string text(digits, std::min<size_t>(std::strlen(digits), 9));
    utext_append(text, LIST_GLYPH_LINE);
    text += ' ';
    put_text(0, 0, color_attr(CLR_TOP_STATUS), text.c_str(), 11);
    if (mouse_present())
        put_arrow(0, 0, LIST_GLYPH_UP);
}

void status_show_path(int32_t index)
{
    int width = std::min(video.list_cols - 58, 132);
    if (width > 0) {
        const char *dir = "";
        if (entry_list.mode != LIST_MODE_DIRECTORY) {
            if (list_layout_state.list_archive_file)
                dir = name_of(list_layout_state.list_archive_file);
        } else if (entry_list.entries && index >= 1 && index <= std::max<int>(entry_list.last, 1)) {
            // An empty listing still has its blank entry 1, of the first specification.
            dir = spec_dir_of(entry_list.entries[index].spec_index);
        }
        // A long path loses its start, so the listed directory's own name stays in view.
        std::string shown = cut_start_to_columns(dir, width);
        put_text(0, 11, color_attr(CLR_TOP_STATUS), shown.c_str(), width);
    }
    char field[16];
    // Seven digits fill the field, as listings hold up to 1,000,000 entries.
    std::snprintf(field, sizeof field, "%7d ", std::clamp<int32_t>(index, -999999, 9999999));
    put_text(0, video.list_cols - (mouse_present() ? 19 : 18), color_attr(CLR_TOP_STATUS), field, 8);
}

int64_t status_per_mille(int64_t total, int64_t free_bytes)
{
    // Less than 1 K free would make the divisor below zero after rounding down.
    if (free_bytes < 1024 || total <= 0)
        return 0;
    // Dividing before multiplying keeps even the largest 64-bit total from overflowing. A total of
    // 5120 K against 102400 K free gives 50, shown as 5.0%.
    return (total / 1024 * 1000) / (free_bytes / 1024);
}

void status_show_total()
{
    // A zero total of tagged entries is theirs to show; only the listing's total is recounted.
    if (list_layout_state.displayed_total == 0 && !list_main.tag_total_active &&
        entry_list.entries) {
        int64_t sum = 0;
        for (int i = 1; i <= entry_list.last && i <= entry_list.capacity; ++i)
            if (entry_list.entries[i].mark != MARK_REMOVED)
                sum += std::max<int64_t>(entry_list.entries[i].size, 0);
        list_layout_state.displayed_total = sum;
    }
    char text[40];
    text[0] = ' ';
    format_size(0, 11, list_layout_state.displayed_total, text + 1);
    std::memcpy(text + 12, " (00.0%) FILE -   ", 18);
    text[30] = '\0';
    int64_t pm = status_per_mille(list_layout_state.displayed_total, start_state.free_bytes);
    char *digits = text + 14;
    if (pm >= 1000) {
        // The field holds 99.9% at most; a total beyond the free space says so.
        std::memcpy(digits, "100+", 4);
    } else {
        char d[8];
        std::snprintf(d, sizeof d, "%3d", static_cast<int>(pm));
        digits[0] = d[0];
        digits[1] = d[1];
        digits[3] = d[2];
    }
    put_text(0, video.list_cols - 47, color_attr(CLR_TOP_STATUS), text, mouse_present() ? 28 : 29);
}

void status_show_count(int32_t last)
{
    char text[24];
    // "OF" and up to seven digits: a count of up to four stays right-aligned in four columns,
    // a longer one takes the blanks after it.
    std::snprintf(text, sizeof text, "OF %4d", std::clamp<int32_t>(last, -999999, 9999999));
    std::memset(text + std::strlen(text), ' ', sizeof text - 1 - std::strlen(text));
    text[sizeof text - 1] = '\0';
    bool mouse = mouse_present();
    put_text(0, video.list_cols - (mouse ? 11 : 10), color_attr(CLR_TOP_STATUS), text, 10);
    if (mouse)
        put_arrow(0, video.list_cols - 1, LIST_GLYPH_UP);
}

void bottom_line_show(const char *text)
{
    if (text != list_layout_state.bottom.c_str())
        list_layout_state.bottom = text ? text : "";
    bool mouse = mouse_present();
    int row = video.list_rows + 1;
    put_text(row, 0, color_attr(CLR_BOTTOM_STATUS), list_layout_state.bottom.c_str(),
             width_of_list() - (mouse ? 1 : 0));
    if (mouse) {
        put_arrow(row, 0, LIST_GLYPH_DOWN);
        put_arrow(row, video.list_cols - 1, LIST_GLYPH_DOWN);
    }
}
