// MERVO.CNF: the byte image, its checksum, and loading and saving through the binding to
// the colour table and the key map.
#include "app/config.h"

#include "app/profile.h"
#include "app/start.h"
#include "platform/dos.h"
#include "platform/trust.h"
#include "screen/color.h"
#include "screen/keymap.h"
#include "screen/screen.h"

#include <cerrno>
#include <cstring>
#include <vector>

uint16_t cnf_marker = 0xFFFF;
bool cnf_at_startup = true;
uint8_t cnf_stamp[8] = {};

// ---- The image ----

uint32_t cnf_checksum(const uint8_t *image, size_t size)
{
    if (!image || size < CNF_SIZE)
        return 0;
    uint32_t sum = 0;
    for (size_t i = CNF_OFF_MARKER; i < CNF_SIZE; ++i)
        sum += image[i];
    return sum;
}

static void put16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

static uint16_t get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void cnf_encode(const CnfData &data, uint8_t image[CNF_SIZE])
{
    put16(image + CNF_OFF_MARKER, data.marker);
    std::memcpy(image + CNF_OFF_STAMP, data.stamp, sizeof data.stamp);
    std::memcpy(image + CNF_OFF_COLORS, data.colors, CNF_COLOR_BYTES);
    for (size_t i = 0; i < CNF_KEY_COUNT; ++i)
        put16(image + CNF_OFF_KEYS + 2 * i, data.keys[i]);
    uint32_t sum = cnf_checksum(image, CNF_SIZE);
    for (int i = 0; i < 4; ++i)
        image[CNF_OFF_CHECKSUM + i] = static_cast<uint8_t>(sum >> (8 * i));
}

bool cnf_decode(const uint8_t *image, size_t size, CnfData &data)
{
    if (!image || size < CNF_SIZE)
        return false;
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= static_cast<uint32_t>(image[CNF_OFF_CHECKSUM + i]) << (8 * i);
    if (stored != cnf_checksum(image, size))
        return false;
    data.marker = get16(image + CNF_OFF_MARKER);
    std::memcpy(data.stamp, image + CNF_OFF_STAMP, sizeof data.stamp);
    std::memcpy(data.colors, image + CNF_OFF_COLORS, CNF_COLOR_BYTES);
    for (size_t i = 0; i < CNF_KEY_COUNT; ++i)
        data.keys[i] = get16(image + CNF_OFF_KEYS + 2 * i);
    return true;
}

// ---- Binding to the program's colours and keys ----

// The colours are the built-in pairs of the colour table; the keys are the key map's
// function numbers.

static void table_get_colors(uint8_t out[CNF_COLOR_BYTES])
{
    std::memcpy(out, &color_state.color_defaults, CNF_COLOR_BYTES);
}
static void table_set_colors(const uint8_t in[CNF_COLOR_BYTES])
{
    std::memcpy(&color_state.color_defaults, in, CNF_COLOR_BYTES);
    color_load(scr.color_display ? 1 : 0);
}
// At start-up the warning goes to the shell's screen; a later load (a dialog's reset)
// shows it on the message line, as later profile warnings are.
static void warn_profile_style(const char *text)
{
    prof_report(cnf_at_startup ? PROF_STARTUP : 0, text);
}

static constexpr CnfBinding PROGRAM_BINDING = {
    .get_colors = table_get_colors,
    .set_colors = table_set_colors,
    .get_keys = keymap_to_numbers,
    .set_keys = keymap_from_numbers,
    .reset_keys = keymap_reset,
    .warn = warn_profile_style,
};
static_assert(sizeof(ColorDefaults) == CNF_COLOR_BYTES);
static_assert(static_cast<size_t>(KEYMAP_SIZE) == CNF_KEY_COUNT);

CnfBinding cnf_binding = PROGRAM_BINDING;

void cnf_bind_program()
{
    cnf_binding = PROGRAM_BINDING;
}

// ---- Finding, loading and saving ----

// What a file named MERVO.CNF holds, as far as replacing it goes.
enum class CnfFile { MISSING, OURS, FOREIGN };

// True when a stamp could be one the program wrote: weekday, month, day and time in range
// and the last byte 0.
static bool stamp_plausible(const uint8_t *s)
{
    return s[0] <= 6 && s[2] >= 1 && s[2] <= 12 && s[3] >= 1 && s[3] <= 31 && s[4] < 24 &&
           s[5] < 60 && s[6] < 60 && s[7] == 0;
}

// Reads at most `size` bytes of an open file; returns how many came.
static size_t read_up_to(int file, uint8_t *image, size_t size)
{
    size_t got = 0;
    while (got < size) {
        long n = crt_read(file, image + got, size - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    return got;
}

// Whether the file at `path` is recognisably a MERVO.CNF: exactly the file's size, with a
// right checksum or, when damaged, a plausible stamp. Notes or any other file that happens
// to bear the name are foreign and never replaced; so is a file that cannot be read.
static CnfFile classify(const std::string &path)
{
    int file = crt_open(path.c_str(), CRT_READ);
    if (file < 0)
        return crt_errno() == ENOENT ? CnfFile::MISSING : CnfFile::FOREIGN;
    uint8_t image[CNF_SIZE + 1];
    size_t got = read_up_to(file, image, sizeof image);
    static_cast<void>(crt_close(file)); // Closing a file only read cannot lose data.
    if (got != CNF_SIZE)
        return CnfFile::FOREIGN;
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= static_cast<uint32_t>(image[CNF_OFF_CHECKSUM + i]) << (8 * i);
    bool ours = stored == cnf_checksum(image, got) || stamp_plausible(image + CNF_OFF_STAMP);
    return ours ? CnfFile::OURS : CnfFile::FOREIGN;
}

// The first trusted MERVO.CNF of the current directory, the PATH directories and the
// user's configuration directory that is not foreign; with `warn` each untrusted one
// passed over is reported. Foreign files are passed over silently.
static std::string find_file(const char *name, bool warn)
{
    std::vector<std::string> untrusted;
    std::string path;
    for (const std::string &place : prof_file_places(name)) {
        std::string found = prof_find_file(place.c_str(), &untrusted);
        if (!found.empty() && classify(found) != CnfFile::FOREIGN) {
            path = found;
            break;
        }
    }
    if (warn)
        for (const std::string &u : untrusted) {
            std::string text = "WARNING ERROR : MERVO.CNF <" + dos_shown_path(u) + "> not trusted, skipped!";
            cnf_binding.warn(text.c_str());
        }
    // Start-up warnings wait for a key, or the full screen would hide them at once.
    if (warn && !untrusted.empty() && cnf_at_startup)
        prof_wait_key();
    return path;
}

std::string cnf_find(const char *name) { return find_file(name, false); }


void cnf_load()
{
    // The first load is the start-up one, whatever its outcome.
    struct StartupEnd {
        ~StartupEnd() { cnf_at_startup = false; }
    } startup_end;
    std::string path = find_file("MERVO.CNF", true);
    if (!path.empty()) {
        int file = crt_open(path.c_str(), CRT_READ);
        if (file >= 0 && !dos_open_file_trusted(file)) {
            // Replaced since it was checked: passed over like any untrusted file.
            static_cast<void>(crt_close(file)); // Only read, nothing to lose.
            file = -1;
        }
        if (file >= 0) {
            uint8_t image[CNF_SIZE];
            size_t got = read_up_to(file, image, CNF_SIZE);
            static_cast<void>(crt_close(file)); // Only read, nothing to lose.
            CnfData data;
            if (cnf_decode(image, got, data)) {
                cnf_marker = data.marker;
                std::memcpy(cnf_stamp, data.stamp, sizeof cnf_stamp);
                cnf_binding.set_colors(data.colors);
                cnf_binding.reset_keys();
                cnf_binding.set_keys(data.keys);
                return;
            }
        }
    }
    cnf_marker = 0xFFFF;
    start_stamp_now(cnf_stamp);
    cnf_save(1);
    dos_forget_dir_reads();
}

int cnf_save(int reset_keys)
{
    std::string path = find_file("MERVO.CNF", false);
    if (path.empty()) {
        // A new file goes to the user's configuration directory: the first PATH directory
        // is a system directory on this platform, and the current directory is whatever
        // the user is listing. Without a configuration directory nothing is written.
        std::string dir = dos_config_dir(true);
        if (dir.empty())
            return ENOENT;
        path = dir + (dir.back() == '\\' ? "" : "\\") + "MERVO.CNF";
        // A foreign file of that name is left alone, and nothing is saved.
        if (classify(path) == CnfFile::FOREIGN)
            return EEXIST;
    }
    // A symbolic link is followed: the new image is written beside the file it ends on and
    // replaces that file, so the link stays.
    path = dos_link_target(path.c_str());
    if (path.empty())
        return ENOENT;
    // Written into a fresh file beside the old one and renamed over it, so a failed save
    // keeps the old file. The fresh name must not exist yet: a name left over, or planted
    // as a link in a shared directory, is never written through.
    std::string temp = path + ".new";
    if (temp.size() > PATH_MAX_LEN)
        return ENAMETOOLONG;
    // A temporary file an earlier run left behind may or may not be there.
    static_cast<void>(crt_remove(temp.c_str()));
    int file = crt_open(temp.c_str(), CRT_WRITE | CRT_CREATE | CRT_EXCLUSIVE);
    if (file < 0)
        return crt_errno() ? crt_errno() : EIO;

    // The keys are reset only once the file could be opened, as a failed save changes nothing.
    if (reset_keys)
        cnf_binding.reset_keys();
    CnfData data;
    data.marker = cnf_marker;
    std::memcpy(data.stamp, cnf_stamp, sizeof data.stamp);
    cnf_binding.get_colors(data.colors);
    cnf_binding.get_keys(data.keys);
    uint8_t image[CNF_SIZE];
    cnf_encode(data, image);

    long n = crt_write(file, image, CNF_SIZE);
    int err = n == static_cast<long>(CNF_SIZE) ? 0 : (crt_errno() ? crt_errno() : EIO);
    if (crt_close(file) != 0 && err == 0)
        err = crt_errno() ? crt_errno() : EIO;
    if (err == 0) {
        // Only the user may change it, so the next start still trusts it; where that fails,
        // the next start passes the file over, which is no reason not to store it now.
        static_cast<void>(dos_make_private(temp.c_str()));
        err = dos_replace_file(temp.c_str(), path.c_str());
        if (err == 0)
            return 0;
    }
    // The write already failed and its error is what the caller hears.
    static_cast<void>(crt_remove(temp.c_str()));
    return err;
}
