// The list layout: row texts built from entries (name, command field, size, date, time and
// attributes), their drawing in the row colours, the status line and the bottom line.
#include "filelist/layout.h"

#include "base/build.h"
#include "base/path.h"
#include "base/settings.h"
#include "base/start.h"
#include "filelist/listview.h"
#include "filelist/view.h"
#include "platform/dos.h"
#include "screen/color.h"
#include "screen/mouse.h"
#include "screen/screen.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>


int16_t list_name_width = 13;
int16_t list_field_start = 17;
int16_t cmd_width = 80 - 13 - 35;

char list_row_text[LIST_MAX_ROWS][LIST_ROW_BYTES];
uint8_t list_row_state[LIST_MAX_ROWS + 1];

int16_t size_in_k = 0;
int64_t displayed_total = 0;
int16_t list_screen_stale = 0;
const char *list_archive_file = nullptr;

namespace {

constexpr uint8_t CH_DOT = 0xF9;        // centred dot of an unset attribute
constexpr uint8_t CH_LINE = 0xC4;       // horizontal line after the depth
constexpr uint8_t CH_ARROW_UP = 0x1E;
constexpr uint8_t CH_ARROW_DOWN = 0x1F;
constexpr uint8_t CH_CUT = 0xAF;        // last column of a name cut to its columns

constexpr const char *MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct LayoutState {
    char bottom[LIST_ROW_BYTES] = {};     // bottom-line text shown last
};
LayoutState layout;

int width_of_list()
{
    return std::clamp<int>(list_cols, 80, LIST_ROW_BYTES - 1);
}

bool mouse_present()
{
    return mouse_handle != MOUSE_NO_HANDLE;
}

// Writes n characters at (row, col) in one write, cut at the list width and at the screen
// edge so that nothing wraps onto the next row.
void put_text(int row, int col, uint8_t attr, const char *text, int n)
{
    scr_ensure_init();
    int right = std::min<int>(scr.cols, width_of_list());
    if (row < 0 || row >= scr.rows || col < 0 || col >= right)
        return;
    n = std::min(n, right - col);
    if (n > 0)
        scr_put_text(row, col, attr, n, text);
}

void put_arrow(int row, int col, uint8_t c)
{
    char ch = static_cast<char>(c);
    put_text(row, col, color_attr(CLR_REVERSE), &ch, 1);
}

char country_separator(char c, char fallback)
{
    return c ? c : fallback;
}

// Copies at most n characters of text into the row (no terminator).
void copy_into(char *to, const char *text, size_t n)
{
    size_t len = strnlen(text, n);
    std::memcpy(to, text, len);
}

// A name that the 8 + 3 columns show completely.
bool fits_8_3(const char *name)
{
    const char *dot = std::strrchr(name, '.');
    size_t len = std::strlen(name);
    if (!dot)
        return len <= 8;
    size_t base = static_cast<size_t>(dot - name);
    if (base == 0 || base > 8 || len - base - 1 > 3)
        return false;
    return std::memchr(name, '.', base) == nullptr;
}

bool only_dots(const char *name)
{
    return name[0] == '.' && name[std::strspn(name, ".")] == '\0';
}

// Copies at most n characters of `text` to `to`; a longer text ends in the cut mark, so no
// name ever looks complete when it is not.
void copy_marked(char *to, const char *text, size_t len, size_t n)
{
    copy_into(to, text, std::min(len, n));
    if (len > n && n > 0)
        to[n - 1] = static_cast<char>(CH_CUT);
}

void fill_name(char *t, const char *name)
{
    int area = list_name_width + 4;
    bool long_names = !FAT_BUILD && start_state.long_names;
    // A long-name drive shows a name that the 8 + 3 columns would cut whole; "." and ".."
    // are never split.
    bool whole = (long_names && (area > 17 || !fits_8_3(name))) || only_dots(name);
    size_t len = std::strlen(name);
    if (whole) {
        copy_marked(t, name, len, static_cast<size_t>(list_name_width + 3));
        return;
    }
    const char *dot = std::strrchr(name, '.');
    if (!dot) {
        copy_marked(t, name, len, 8);
        return;
    }
    copy_marked(t, name, static_cast<size_t>(dot - name), 8);
    copy_marked(t + 10, dot + 1, std::strlen(dot + 1), 3);
}

void fill_info(char *t, const FileEntry *e)
{
    char *p = t + (width_of_list() - LIST_INFO_WIDTH);
    if (e->attr & FILE_DIRECTORY) {
        std::memcpy(p + 2, "<DIR>", 5);
        return;
    }
    const CountryInfo &c = start_state.country;
    p = format_size(size_in_k, size_in_k ? 6 : 10, e->size, p);
    *p++ = ' ';
    p = format_date(size_in_k, c.date_format, country_separator(c.date_separator[0], '-'), e->date,
                    p);
    *p++ = ' ';
    p = format_time(e->time, p);
    *p++ = ' ';
    std::memset(p, CH_DOT, 4);
    if (entry_list.mode == LIST_MODE_DIRECTORY) {
        if (e->attr & FILE_READONLY)
            p[0] = 'r';
        if (e->attr & FILE_ARCHIVED)
            p[1] = 'a';
        if (e->attr & FILE_HIDDEN)
            p[2] = 'h';
        if (e->attr & FILE_SYSTEM)
            p[3] = 's';
    }
}

void fill_command(int16_t row, char *t, const char *command)
{
    size_t len = std::strlen(command);
    int width = cmd_width;
    if (len > static_cast<size_t>(cmd_width)) {
        list_row_state[row] = ROW_WIDE;
        width = cmd_width + LIST_INFO_WIDTH;
    }
    // The field covers what lay under it (the info area of a wide row).
    width = std::min(width, width_of_list() - list_field_start);
    if (width <= 0)
        return;
    std::memset(t + list_field_start, ' ', static_cast<size_t>(width));
    copy_into(t + list_field_start, command, static_cast<size_t>(width - 1));
}

bool valid_row(int16_t row)
{
    return row >= 1 && row <= list_rows && row <= LIST_MAX_ROWS;
}

void blank_row(int16_t row)
{
    char *t = list_row_text[row - 1];
    int w = width_of_list();
    std::memset(t, ' ', static_cast<size_t>(w));
    t[w] = '\0';
}

// The unit forms: the value in K, M, G ... right-aligned before its unit letter in the
// last column, in the first unit whose digits fit.
void unit_form(int64_t size, int width, char *target)
{
    static const char UNITS[] = "KMGTPE";
    char digits[24];
    for (int u = 0; UNITS[u]; ++u) {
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
        if (i > 0 && (n - i) % 3 == 0)
            text[len++] = sep;
        text[len++] = digits[i];
    }
    text[len] = '\0';
    size_t copy = std::min(static_cast<size_t>(len), size - 1);
    std::memcpy(out, text, copy);
    out[copy] = '\0';
    return static_cast<int>(copy);
}

char *format_size(int in_k, int width, int64_t size, char *target)
{
    if (width <= 0)
        return target;
    std::memset(target, ' ', static_cast<size_t>(width));
    if (size < 0)
        size = 0;
    if (!in_k) {
        char text[32];
        int n = format_whole(size, text, sizeof text);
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
    if (format < 0 || format > 2)
        return target;
    int year = fdate_year(date);
    int month = fdate_month(date);
    int day = fdate_day(date);
    char text[32];
    int n;
    if (kind == 0) {
        int yy = year % 100;
        int a = format == 0 ? month : format == 1 ? day : yy;
        int b = format == 0 ? day : month;
        int c = format == 0 ? yy : format == 1 ? yy : day;
        n = std::snprintf(text, sizeof text, "%2d%c%02d%c%02d", a, separator, b, separator, c);
    } else {
        const char *name = month >= 1 && month <= 12 ? MONTHS[month - 1] : "???";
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
    list_name_width = name_width;
    list_view.name_width = name_width;
    list_field_start = static_cast<int16_t>(name_width + 4);
    cmd_width = static_cast<int16_t>(std::max(1, width_of_list() - name_width - 35));
}

void list_build_row(int draw, int16_t row, const FileEntry *entry)
{
    if (!valid_row(row))
        return;
    list_row_state[row] = ROW_NORMAL;
    blank_row(row);
    if (!entry || entry->mark == MARK_REMOVED || !entry->name)
        return;
    char *t = list_row_text[row - 1];
    fill_name(t, entry->name);
    if (FAT_BUILD && settings.uppercase == 0)
        for (char *p = t; *p; ++p)
            if (*p >= 'A' && *p <= 'Z')
                *p = static_cast<char>(*p - 'A' + 'a');
    fill_info(t, entry);
    if (entry->command && entry->command[0])
        fill_command(row, t, entry->command);
    if (draw == 1 && !list_screen_stale)
        list_draw_row(entry->mark, row, row == list_view.row);
}

void list_row_empty(int draw, int16_t row)
{
    if (!valid_row(row))
        return;
    list_row_state[row] = ROW_EMPTY;
    blank_row(row);
    if (draw == 1 && !list_screen_stale)
        put_text(row, 0, color_attr(CLR_DEFAULT), list_row_text[row - 1], width_of_list());
}

int list_draw_row(int16_t mark, int16_t row, int is_cursor)
{
    if (!valid_row(row) || list_row_state[row] == ROW_EMPTY)
        return 0;
    uint8_t slot = mark == MARK_TAGGED ? CLR_TAG : is_cursor ? CLR_REVERSE : CLR_DEFAULT;
    put_text(row, 0, color_attr(slot), list_row_text[row - 1], width_of_list());
    return 1;
}

void list_redraw_all()
{
    list_screen_stale = 0;
    int16_t current = static_cast<int16_t>(list_view.top + list_view.row - 1);
    status_show_depth(list_ops.history_depth ? list_ops.history_depth() : 0);
    status_show_path(current);
    status_show_total();
    status_show_count(entry_list.last);
    char blank[LIST_ROW_BYTES];
    std::memset(blank, ' ', sizeof blank);
    for (int16_t row = 1; row <= list_rows && row <= LIST_MAX_ROWS; ++row) {
        int index = list_view.top + row - 1;
        const FileEntry *e = entry_list.entries && index >= 1 && index <= entry_list.last
                                 ? &entry_list.entries[index]
                                 : nullptr;
        if (list_row_state[row] == ROW_EMPTY || !e || e->mark == MARK_REMOVED) {
            put_text(row, 0, color_attr(CLR_DEFAULT), blank, width_of_list());
            continue;
        }
        uint8_t slot = e->mark == MARK_TAGGED ? CLR_TAG : CLR_DEFAULT;
        put_text(row, 0, color_attr(slot), list_row_text[row - 1], width_of_list());
    }
    bottom_line_show(layout.bottom);
}

// ---- Status line and bottom line ----

void status_show_depth(int16_t depth)
{
    char text[24];
    int n = std::snprintf(text, sizeof text, "  LVL %2d ", depth);
    n = std::min(n, 9);
    text[n++] = static_cast<char>(CH_LINE);
    text[n++] = ' ';
    put_text(0, 0, color_attr(CLR_TOP_STATUS), text, std::min(n, 11));
    if (mouse_present())
        put_arrow(0, 0, CH_ARROW_UP);
}

void status_show_path(int16_t index)
{
    int width = std::min(list_cols - 55, 132);
    if (width > 0) {
        const char *dir = "";
        if (entry_list.mode != LIST_MODE_DIRECTORY) {
            if (list_archive_file)
                dir = name_of(list_archive_file);
        } else if (entry_list.entries && index >= 1 && index <= std::max<int>(entry_list.last, 1)) {
            // An empty listing still has its blank entry 1, of the first specification.
            dir = spec_dir_of(entry_list.entries[index].spec_index);
        }
        // A long path loses its start, so the listed directory's own name stays in view.
        std::string shown = path_cut_start(dir, static_cast<size_t>(width));
        char text[LIST_ROW_BYTES];
        std::memset(text, ' ', sizeof text);
        copy_into(text, shown.c_str(), static_cast<size_t>(width));
        put_text(0, 11, color_attr(CLR_TOP_STATUS), text, width);
    }
    char field[16];
    // Five digits fill the field, as listings hold up to 32,000 entries.
    std::snprintf(field, sizeof field, "%5d ", std::clamp<int>(index, -9999, 99999));
    put_text(0, list_cols - (mouse_present() ? 16 : 14), color_attr(CLR_TOP_STATUS), field, 6);
}

int64_t status_per_mille(int64_t total, int64_t free_bytes)
{
    if (free_bytes < 1024 || total <= 0)
        return 0;
    return (total / 1024 * 1000) / (free_bytes / 1024);
}

void status_show_total()
{
    // A zero total of tagged entries is theirs to show; only the listing's total is recounted.
    if (displayed_total == 0 && !tag_total_active && entry_list.entries) {
        int64_t sum = 0;
        for (int i = 1; i <= entry_list.last && i <= entry_list.capacity; ++i)
            if (entry_list.entries[i].mark != MARK_REMOVED)
                sum += std::max<int64_t>(entry_list.entries[i].size, 0);
        displayed_total = sum;
    }
    char text[40];
    text[0] = ' ';
    format_size(0, 11, displayed_total, text + 1);
    std::memcpy(text + 12, " (00.0%) FILE -   ", 18);
    int64_t pm = status_per_mille(displayed_total, start_state.free_bytes);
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
    put_text(0, list_cols - 44, color_attr(CLR_TOP_STATUS), text, mouse_present() ? 28 : 30);
}

void status_show_count(int16_t last)
{
    char text[24];
    std::snprintf(text, sizeof text, "OF %4d   ", std::clamp<int>(last, -9999, 99999));
    bool mouse = mouse_present();
    put_text(0, list_cols - (mouse ? 10 : 8), color_attr(CLR_TOP_STATUS), text, mouse ? 9 : 10);
    if (mouse)
        put_arrow(0, list_cols - 1, CH_ARROW_UP);
}

void bottom_line_show(const char *text)
{
    if (text != layout.bottom) {
        std::memset(layout.bottom, 0, sizeof layout.bottom);
        if (text)
            copy_into(layout.bottom, text, sizeof layout.bottom - 1);
    }
    char line[LIST_ROW_BYTES];
    std::memset(line, ' ', sizeof line);
    copy_into(line, layout.bottom, sizeof line - 1);
    bool mouse = mouse_present();
    int row = list_rows + 1;
    put_text(row, 0, color_attr(CLR_BOTTOM_STATUS), line, width_of_list() - (mouse ? 1 : 0));
    if (mouse) {
        put_arrow(row, 0, CH_ARROW_DOWN);
        put_arrow(row, list_cols - 1, CH_ARROW_DOWN);
    }
}
