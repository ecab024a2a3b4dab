// The real-program fixture of the fault tests.
#include "faults/real_program.h"

#include "platform/build.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// The base SetUp runs first because add_drive needs the temporary drives it prepares;
// start_to_list later relies on the exe and home set here.
void RealProgramTest::SetUp()
{
    TempDriveTest::SetUp();
    const char *bin = std::getenv("MERVO_BIN_DIR");
    std::string dir = bin ? bin : MERVO_TEST_BINARY_DIR;
    exe = dir + (FAT_BUILD ? "/mervo" : "/mervo-hpfs");
    ASSERT_TRUE(fs::exists(exe)) << exe << " is not built";
    home = add_drive('H');
    fs::create_directories(home + "/mervo");
    // The unnamed stream closes at the end of this statement, so the profile is complete on disk
    // before a program starts.
    std::ofstream(home + "/mervo/MERVO.PRO") << "; settings of the test\n";
}

bool RealProgramTest::start_to_list(PtySession &s)
{
    std::vector<std::string> env = {"MERVO_DRIVES=" + drive_spec, "HOME=" + home,
                                    "XDG_CONFIG_HOME=" + home, "PATH=/usr/bin:/bin",
                                    "TERM=xterm-256color", "COMSPEC=/bin/sh"};
    for (const char *keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char *v = std::getenv(keep))
            env.push_back(std::string(keep) + "=" + v);
    if (!s.start({exe}, env, root)) {
        ADD_FAILURE() << s.error();
        return false;
    }
    long logo = s.wait_for(LOGO_WAIT_TEXT, 0, 15000);
    if (logo < 0) {
        ADD_FAILURE() << "the logo never showed; output:\n" << s.output();
        return false;
    }
    s.send(" ");
    // Searching from the logo's offset keeps a cursor sequence written before the logo from
    // counting as the list.
    if (s.wait_for(CURSOR_SHOWN_SEQ, static_cast<size_t>(logo), 15000) < 0) {
        ADD_FAILURE() << "the list never showed";
        return false;
    }
    return true;
}

bool RealProgramTest::leave(PtySession &s)
{
    // Taken before Esc is sent, so a corner glyph drawn earlier cannot pass for the menu and a
    // quick answer is not missed.
    size_t mark = s.output().size();
    s.send("\x1b");
    if (s.wait_for(MENU_CORNER_GLYPH, mark, 5000) < 0)
        return false;
    s.send("\r");
    int status = s.wait_exit(5000);
    // A negative status means no exit was seen in time; death by a signal fails WIFEXITED.
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

static std::string around(const std::string &out, size_t at)
{
    // Offsets below 16 start at 0, since the unsigned subtraction would wrap.
    size_t from = at > 16 ? at - 16 : 0;
    std::string shown;
    for (size_t i = from; i < out.size() && i < at + 16; ++i) {
        char hex[8];
        // Without the cast a signed char such as 0xe2 would widen to ffffffe2 and be cut by the
        // buffer.
        std::snprintf(hex, sizeof hex, "%02x ", static_cast<unsigned char>(out[i]));
        shown += hex;
    }
    return "at offset " + std::to_string(at) + ": " + shown;
}

std::string first_raw_control(const std::string &out)
{
    size_t i = 0;
    const size_t n = out.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c == 0x1b) {
            // CSI: parameter bytes, intermediate bytes, one final byte.
            if (i + 1 >= n || out[i + 1] != '[')
                return "an escape that is no CSI " + around(out, i);
            size_t j = i + 2;
            // For ESC [ ? 2 5 h this loop passes "?25" and leaves j on the final byte h.
            while (j < n && out[j] >= 0x30 && out[j] <= 0x3f)
                ++j;
            while (j < n && out[j] >= 0x20 && out[j] <= 0x2f)
                ++j;
            if (j >= n || out[j] < 0x40 || out[j] > 0x7e)
                return "an unfinished CSI " + around(out, i);
            i = j + 1;
            continue;
        }
        // Tab, CR and LF are reported too.
        if (c < 0x20 || c == 0x7f)
            return "a raw control byte " + around(out, i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // UTF-8: the lead byte tells the length; no overlong forms, no C1 controls.
        size_t len = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? (c <= 0xef ? 3 : 0) : c >= 0xc2 ? 2 : 0;
        // Length 0 covers stray continuation bytes, the overlong leads c0 and c1, and leads above
        // f4; the second test stops a sequence cut off at the end.
        if (len == 0 || i + len > n)
            return "bytes that are not UTF-8 " + around(out, i);
        // Keeps the lead's payload bits: e2 94 98 gives 2, then 0x94, then 0x2518.
        uint32_t cp = c & (len == 2 ? 0x1f : len == 3 ? 0x0f : 0x07);
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(out[i + k]);
            if ((cc & 0xc0) != 0x80)
                return "bytes that are not UTF-8 " + around(out, i);
            cp = (cp << 6) | (cc & 0x3f);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)) ||
            (cp >= 0xd800 && cp <= 0xdfff))
            return "bytes that are not UTF-8 " + around(out, i);
        // C1 controls arrive here as c2 80 to c2 9f, which is well-formed UTF-8.
        if (cp >= 0x80 && cp <= 0x9f)
            return "a C1 control " + around(out, i);
        i += len;
    }
    return "";
}

long last_status_total(const std::string &out)
{
    size_t at = out.rfind(" OF ");
    // Skips the four characters of " OF "; "3 OF 120" gives 120, and text without digits there
    // gives 0, not -1.
    return at == std::string::npos ? -1 : std::strtol(out.c_str() + at + 4, nullptr, 10);
}
