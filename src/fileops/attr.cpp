// The commands A and UD: attribute change texts on files and below directories, and the
// last-write date and time of a file set to now or to a typed date or time.
#include "fileops/attr.h"

#include "base/path.h"
#include "base/settings.h"
#include "base/start.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "fileops/fop_internal.h"
#include "platform/dos.h"
#include "platform/kbd.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The bit of a change letter, or 0 for a letter that names none.
uint8_t letter_bit(char c)
{
    switch (c) {
    case 'a': case 'A': return FILE_ARCHIVED;
    case 'h': case 'H': return FILE_HIDDEN;
    case 'r': case 'R': return FILE_READONLY;
    case 's': case 'S': return FILE_SYSTEM;
    default: return 0;
    }
}

// The C library's error number nearest to an OS/2 code, for the row's report.
int errno_of(uint16_t code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_INVALID_HANDLE: return EBADF;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_DISK_FULL: return ENOSPC;
    case ERROR_EAS_NOT_SUPPORTED: return ENOTSUP;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_INVALID_NAME: return EINVAL;
    default: return EIO;
    }
}

// Reads a number of 1 to 6 digits (blanks before it skipped) at `*p`; false when none.
bool read_number(const char **p, int *out)
{
    const char *s = *p;
    while (*s == ' ')
        ++s;
    int n = 0, digits = 0;
    while (*s >= '0' && *s <= '9' && digits < 6) {
        n = n * 10 + (*s++ - '0');
        ++digits;
    }
    if (digits == 0)
        return false;
    *out = n;
    *p = s;
    return true;
}

// Three numbers, any one character between two of them.
bool read_three(const char *s, int v[3])
{
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (!*s)
                return false;
            ++s;
        }
        if (!read_number(&s, &v[i]))
            return false;
    }
    return true;
}

// The entry read again from the disk after a change, its row redrawn when it is shown;
// where the list cannot read it (the listed directory changed under it) the known values
// are taken.
void reread(int32_t index, FileEntry *entry)
{
    int16_t mark = entry->mark;
    int r = list_refresh_entry(1, index, entry);
    if (r == 1) {
        entry->mark = mark;
        return;
    }
    if (r == 0)
        return;
    const char *path = entry_path(entry, entry->name);
    HDir hdir = HDIR_CREATE;
    FileFindBuf buf{};
    if (path[0] && scan_find_first(path, &hdir, 0x37, &buf) == 0) {
        entry->attr = static_cast<uint8_t>(buf.attrFile & 0xFF);
        entry->date = buf.fdateLastWrite;
        entry->time = buf.ftimeLastWrite;
        entry->size = buf.cbFile;
    }
    static_cast<void>(dos_find_close(hdir)); // A search handle is closed whatever the search found.
    int32_t row = index - list_view.top + 1;
    if (row >= 1 && row <= video.list_rows)
        list_build_row(1, static_cast<int16_t>(row), entry);
}

}  // namespace

// ---- Attributes ----

int16_t attr_change(const char *text, uint8_t *attr)
{
    if (!text || !*text)
        return 0;
    uint8_t a = *attr;
    const char *p = text;
    do {
        char sign = p[0];
        uint8_t bit = letter_bit(p[1]);
        if (!bit)
            return ERR_BAD_FORMAT;
        if (sign == '-')
            a = static_cast<uint8_t>(a & ~bit);
        else if (sign == '+')
            a = static_cast<uint8_t>(a | bit);
        p += 2;
    } while (*p);
    *attr = a;
    return 0;
}

// ALLATTR -1: an attribute command changes files only and passes directories by.
constexpr int16_t ALLATTR_FILES_ONLY = -1;

int file_get_attr(const char *path)
{
    uint16_t attr = 0;
    return dos_q_file_mode(path, &attr) == 0 ? attr & 0xFF : ATTR_UNREADABLE;
}

uint16_t file_set_attr(uint8_t attr, const char *path)
{
    return dos_set_file_mode(path, attr);
}

int attr_walk(const char *dir, const char *text)
{
    // The search may pass the path limit by its pattern; the directory (with its closing
    // backslash) may not, and each file's own path is tested below.
    if (std::strlen(dir) > PATH_MAX_LEN + 1)
        return ENAMETOOLONG;
    std::string spec = std::string(dir) + "*.*";
    int first_failure = 0;
    std::vector<std::string> subdirs;
    HDir hdir = HDIR_CREATE;
    FileFindBuf buf{};
    // Directories, read-only and archive files: hidden and system entries (linked
    // directories among them) are not found.
    uint16_t rc = scan_find_first(spec.c_str(), &hdir, FILE_DIRECTORY | FILE_READONLY | FILE_ARCHIVED, &buf);
    bool broken = false;
    while (rc == 0) {
        if (kbd_break_flag()) {
            broken = true;
            break;
        }
        std::string path = std::string(dir) + buf.achName;
        if (buf.attrFile & FILE_SYSTEM) {
            // never walked or changed, whatever the search returns
        } else if (buf.attrFile & FILE_DIRECTORY) {
            if (buf.achName[0] != '.')
                subdirs.push_back(buf.achName);
        } else if (path.size() <= PATH_MAX_LEN) {
            int a = file_get_attr(path.c_str());
            uint8_t changed = static_cast<uint8_t>(a);
            if (a < 0) {
                if (!first_failure)
                    first_failure = ENOENT;
            } else if (attr_change(text, &changed) == 0 && changed != a) {
                uint16_t w = file_set_attr(changed, path.c_str());
                if (w && !first_failure)
                    first_failure = errno_of(w);
            }
        } else if (!first_failure) {
            first_failure = ENAMETOOLONG;
        }
        uint16_t count = 1;
        rc = dos_find_next(hdir, &buf, &count);
        if (rc == 0 && count == 0)
            break;
    }
    static_cast<void>(dos_find_close(hdir)); // A search handle is closed whatever the search found.
    if (broken)
        return ERR_USER_INTERRUPT;
    for (const std::string &name : subdirs) {
        if (kbd_break_flag())
            return ERR_USER_INTERRUPT;
        std::string sub = std::string(dir) + name + "\\";
        int r = attr_walk(sub.c_str(), text);
        if (r == ERR_USER_INTERRUPT)
            return ERR_USER_INTERRUPT;
        if (r && !first_failure)
            first_failure = r;
    }
    return first_failure;
}

int16_t attr_apply(const char *path, const char *text, int *failure)
{
    if (failure)
        *failure = 0;
    int a = file_get_attr(path);
    if (a < 0)
        return ERR_GET_ATTRIBUTE;
    if (a & FILE_DIRECTORY) {
        // A linked directory (directory and system) is passed by as every walk does.
        if (settings.all_attr == ALLATTR_FILES_ONLY || (a & FILE_SYSTEM))
            return static_cast<int16_t>(a);
        // A bad text fails before anything below is touched.
        uint8_t probe = 0;
        if (attr_change(text, &probe) != 0)
            return ERR_BAD_FORMAT;
        std::string dir = path;
        if (dir.empty() || (dir.back() != '\\' && dir.back() != '/'))
            dir += '\\';
        int r = attr_walk(dir.c_str(), text);
        if (r < 0)
            return static_cast<int16_t>(r);
        if (failure)
            *failure = r;
        return static_cast<int16_t>(a);
    }
    uint8_t changed = static_cast<uint8_t>(a);
    if (int16_t r = attr_change(text, &changed))
        return r;
    if (changed != a) {
        uint16_t w = file_set_attr(changed, path);
        if (w && failure)
            *failure = errno_of(w);
    }
    // What the file has now, which after a partial failure is not what was asked.
    int now = file_get_attr(path);
    return static_cast<int16_t>(now < 0 ? changed : now);
}

// ---- Dates ----

void date_pack(const DateRecord &rec, uint16_t *date, uint16_t *time)
{
    unsigned year = rec.year > 127 ? 127 : rec.year;
    *date = static_cast<uint16_t>(year << 9 | (rec.month & 0x0F) << 5 | (rec.day & 0x1F));
    *time = static_cast<uint16_t>((rec.hour & 0x1F) << 11 | (rec.minute & 0x3F) << 5 |
                                  ((rec.second / 2) & 0x1F));
}

void date_unpack(uint16_t date, uint16_t time, DateRecord *rec)
{
    rec->year = static_cast<uint8_t>(date >> 9);
    rec->month = static_cast<uint8_t>((date >> 5) & 0x0F);
    rec->day = static_cast<uint8_t>(date & 0x1F);
    rec->hour = static_cast<uint8_t>(time >> 11);
    rec->minute = static_cast<uint8_t>((time >> 5) & 0x3F);
    rec->second = static_cast<uint8_t>((time & 0x1F) * 2);
}

void date_now(DateRecord *rec)
{
    uint8_t stamp[8];
    start_stamp_now(stamp);
    rec->year = stamp[1];
    rec->month = stamp[2];
    rec->day = stamp[3];
    rec->hour = stamp[4];
    rec->minute = stamp[5];
    rec->second = stamp[6];
}

int16_t date_parse(const char *text, uint16_t date, uint16_t time, DateRecord *rec)
{
    if (std::strlen(text) < 4 || text[3] != '=') {
        date_now(rec);
        return 0;
    }
    date_unpack(date, time, rec);
    const char *value = text + 4;
    const CountryInfo &c = start_state.country;
    char date_sep = c.date_separator[0] ? c.date_separator[0] : '-';
    char time_sep = c.time_separator[0] ? c.time_separator[0] : ':';
    int v[3];
    if (std::strchr(value, date_sep)) {
        if (!read_three(value, v) || v[0] < 1 || v[0] > 12 || v[1] < 1 || v[1] > 31 ||
            v[2] < 80 || v[2] > 98)
            return ERR_BAD_FORMAT;
        rec->month = static_cast<uint8_t>(v[0]);
        rec->day = static_cast<uint8_t>(v[1]);
        rec->year = static_cast<uint8_t>(v[2] - 80);
        return 0;
    }
    if (std::strchr(value, time_sep)) {
        if (!read_three(value, v) || v[0] < 1 || v[0] > 24 || v[1] < 0 || v[1] > 60 ||
            v[2] < 0 || v[2] > 60)
            return ERR_BAD_FORMAT;
        rec->hour = static_cast<uint8_t>(v[0]);
        rec->minute = static_cast<uint8_t>(v[1]);
        rec->second = static_cast<uint8_t>(v[2]);
        return 0;
    }
    return ERR_SEPARATOR;
}

uint16_t file_set_write_time(int file, uint16_t date, uint16_t time)
{
    FileStatus info{};
    if (uint16_t rc = dos_q_file_info(file, 1, &info))
        return rc;
    info.fdateLastWrite = date;
    info.ftimeLastWrite = time;
    // Creation and access stay: zero words leave a stamp as it is.
    info.fdateCreation = info.ftimeCreation = 0;
    info.fdateLastAccess = info.ftimeLastAccess = 0;
    return dos_set_file_info(file, 1, &info);
}

int date_stamp(const char *text, const FileEntry *entry)
{
    DateRecord rec{};
    if (int16_t r = date_parse(text, entry->date, entry->time, &rec))
        return r;
    uint16_t date = 0, time = 0;
    date_pack(rec, &date, &time);
    char path[PATH_BUF];
    // A name no path can spell is the file's own failure, with its reason.
    if (uint16_t rc = fop_entry_path(*entry, path))
        return errno_of(rc);
    // A read-only file keeps its date, whoever runs the program.
    int a = file_get_attr(path);
    if (a < 0)
        return ENOENT;
    if (a & FILE_READONLY)
        return EACCES;
    int file = crt_open(path, CRT_READ | CRT_WRITE | CRT_NO_WAIT);
    if (file < 0)
        return crt_errno() ? crt_errno() : EACCES;
    uint16_t rc = file_set_write_time(file, date, time);
    // The time is set on the open file: its close loses nothing.
    static_cast<void>(crt_close(file));
    return rc ? errno_of(rc) : 0;
}

// ---- The commands ----

// The change text: the command behind its first two characters, leading blanks skipped.
static const char *change_text(const char *command)
{
    const char *p = std::strlen(command) >= 2 ? command + 2 : "";
    while (*p == ' ')
        ++p;
    return p;
}

int attr_command(int32_t index, FileEntry *entry, const char *command)
{
    if (list_in_archive() || !entry || !entry->name)
        return 0;
    char path[PATH_BUF];
    // A name no path can spell is the file's own failure, with its reason.
    if (uint16_t rc = fop_entry_path(*entry, path))
        return errno_of(rc);
    int failure = 0;
    int16_t r = attr_apply(path, change_text(command), &failure);
    if (r < 0 && r != ERR_USER_INTERRUPT)
        return r;
    reread(index, entry);
    return r == ERR_USER_INTERRUPT ? ERR_USER_INTERRUPT : failure;
}

int date_command(int32_t index, FileEntry *entry, const char *command)
{
    if (list_in_archive() || !entry || !entry->name || (entry->attr & FILE_DIRECTORY))
        return 0;
    // A file no path names was not touched: its entry stays as it is.
    char path[PATH_BUF];
    if (uint16_t rc = fop_entry_path(*entry, path))
        return errno_of(rc);
    int r = date_stamp(command, entry);
    if (r >= 0)
        reread(index, entry);
    return r;
}
