// MERVO beside the tools its users would pick instead: each row of the table runs MERVO and
// its peer on the same fixture in the same run, repetitions interleaved, and reports the
// medians, their ratio and the goal. MERVO runs as a user meets it, the real program in a
// pseudo-terminal; a step that no key reaches yet is measured through the library function
// behind it, and the row says so.
#include "bench_fixtures.h"
#include "support/pty_session.h"
#include "support/term_screen.h"

#include "base/settings.h"
#include "filelist/entry.h"
#include "filelist/scan.h"
#include "filelist/sort.h"
#include "platform/dos.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Repetitions of each measurement; the median is reported.
constexpr int REPS = 7;
constexpr int REPS_LARGE = 5;
// Bounds of every wait on the program, so that a fault ends the row instead of the run.
constexpr int START_TIMEOUT_MS = 20000;
constexpr int STEP_TIMEOUT_MS = 5000;

// What the program writes at the moments the harness waits for.
const std::string PROFILE_WARNING = "Press any key to return to MERVO.";
const std::string LOGO_WAIT = "Press any key to continue";
const std::string LIMIT_BOX = "exceed *ENTRIES limit";
// A frame of the list ends with the cursor shown on the cursor row; the logo hides it.
const std::string CURSOR_SHOWN = "\x1b[?25h";
const std::string STATUS_COUNT = " OF ";
// The bottom right corner of the main menu's frame, drawn last.
const std::string MENU_CORNER = "\xe2\x94\x98";
const std::string KEY_DOWN = "\x1b[B";
const std::string KEY_ESC = "\x1b";
const std::string KEY_ENTER = "\r";
// F9 and Shift+F3 as xterm sends them: /TREE and /FIND in the shipped profile.
const std::string KEY_F9 = "\x1b[20~";
const std::string KEY_SHIFT_F3 = "\x1b[1;2R";
// What the tree window and the scans behind it draw.
const std::string TREE_FOOTER = "Esc to Quit";
const std::string TREE_TITLE = " Directory Tree ";
const std::string TREE_SCANNING = "Reading Disk Information";
const std::string FIND_PROMPT = "Enter file name to search for:";

struct Options {
    std::string program;   // the mervo-hpfs to measure
    std::string fat_program;  // the FAT build's mervo; beside `program` unless given
    std::string work_dir;  // where fixtures go; removed afterwards
    std::string drivers;   // the directory of the copy drivers of both builds
    bool keep = false;
    std::vector<std::string> only;  // row keys to run; all when empty
    int tree_dirs = 20000;          // directories of the tree row's tree
    int fuse_delay_us = 200;        // the wait of the slow mount in each request
};

// The fixtures of one run, made when a row first needs them.
class Fixtures {
public:
    explicit Fixtures(std::string root) : root_(std::move(root)) {}

    // A directory of `count` files with mixed names, extensions and small sizes. With
    // `utf8` the names are UTF-8: half of them CJK, the rest Latin letters with accents.
    const std::string &flat(int count, bool utf8 = false)
    {
        int key = utf8 ? -count : count;
        auto it = flat_.find(key);
        if (it != flat_.end())
            return it->second;
        std::string dir = root_ + (utf8 ? "/utf8-" : "/flat") + std::to_string(count);
        fs::create_directories(dir);
        static const char *exts[] = {"txt", "c", "cpp", "h", "md", "zip", "", "tar.gz"};
        static const char *stems[] = {"\u65e5\u672c\u8a9e\u30e1\u30e2", "M\u00fcller \u2013 R\u00e9sum\u00e9 ",
                                      "\u4e2d\u6587\u7b14\u8bb0", "\u00c5ngstr\u00f6m ",
                                      "\u5199\u771f", "\u00c9t\u00e9 na\u00efve "};
        static const char data[97] = {};
        for (int i = 0; i < count; i++) {
            std::string name = (utf8 ? std::string(stems[i % 6]) : std::string("file")) +
                               std::to_string(i * 7919 % 100003);
            const char *ext = exts[i % 8];
            if (*ext)
                name += std::string(".") + ext;
            int fd = ::open((dir + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, data, static_cast<size_t>(i % 97)) < 0) {
                std::perror(name.c_str());
                std::exit(2);
            }
            ::close(fd);
        }
        return flat_[key] = dir;
    }

    // A home directory whose ~/.config/mervo/MERVO.PRO holds `profile`, one per profile.
    // An empty profile writes none: the program then reads the profile it ships.
    const std::string &home(const std::string &profile)
    {
        auto it = homes_.find(profile);
        if (it != homes_.end())
            return it->second;
        std::string dir = root_ + "/home" + std::to_string(homes_.size());
        fs::create_directories(dir + "/mervo");
        if (!profile.empty())
            std::ofstream(dir + "/mervo/MERVO.PRO") << profile;
        return homes_[profile] = dir;
    }

    // A tree of `count` directories, one small file in each; its path.
    const std::string &tree(int count)
    {
        auto it = trees_.find(count);
        if (it != trees_.end())
            return it->second;
        std::string dir = root_ + "/tree" + std::to_string(count);
        fs::create_directories(dir);
        bench_make_tree(dir, count);
        return trees_[count] = dir;
    }

    // The tree the pattern find walks; its path. `*matches` receives the number of files
    // the pattern matches.
    const std::string &find_tree(int *matches)
    {
        if (find_tree_.empty()) {
            std::string dir = root_ + "/findtree";
            fs::create_directories(dir);
            find_matches_ = bench_make_find_tree(dir);
            find_tree_ = dir;
        }
        *matches = find_matches_;
        return find_tree_;
    }

    // A directory that holds only `archive` (the list's cursor starts on it); its path.
    // `*top_level` receives the number of entries the archive's top level lists.
    const std::string &archive(const BenchArchive &archive, int *top_level)
    {
        auto it = archives_.find(archive.name);
        if (it == archives_.end()) {
            std::string dir = root_ + "/archive-" + archive.name;
            fs::create_directories(dir);
            int n = bench_write_archive(archive, dir + "/" + archive.name);
            if (n < 0) {
                std::perror(archive.name);
                std::exit(2);
            }
            it = archives_.emplace(archive.name, std::make_pair(dir, n)).first;
        }
        *top_level = it->second.second;
        return it->second.first;
    }

    // One file of `bytes` bytes of varied data (nothing a file system could leave sparse or
    // compress away) in a directory of its own; its path.
    const std::string &big(uint64_t bytes)
    {
        if (!big_.empty())
            return big_;
        std::string dir = root_ + "/copybig";
        fs::create_directories(dir);
        std::string path = dir + "/big.dat";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        std::vector<unsigned char> chunk(size_t{1} << 20);
        uint32_t x = 2463534242u;
        for (uint64_t done = 0; fd >= 0 && done < bytes; done += chunk.size()) {
            for (auto &c : chunk) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                c = static_cast<unsigned char>(x);
            }
            if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
                std::perror(path.c_str());
                std::exit(2);
            }
        }
        if (fd < 0 || ::close(fd) != 0) {
            std::perror(path.c_str());
            std::exit(2);
        }
        return big_ = path;
    }

    // A directory of `count` files of `bytes` bytes each, with 8.3 names (both builds find
    // them by the same name); its path.
    const std::string &many(int count, size_t bytes)
    {
        if (!many_.empty())
            return many_;
        std::string dir = root_ + "/copymany";
        fs::create_directories(dir);
        std::vector<char> data(bytes);
        for (int i = 0; i < count; i++) {
            for (size_t k = 0; k < bytes; k++)
                data[k] = static_cast<char>('A' + (i + k) % 26);
            char name[16];
            std::snprintf(name, sizeof name, "f%05d.dat", i);
            std::string path = dir + "/" + name;
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, data.data(), bytes) != static_cast<ssize_t>(bytes)) {
                std::perror(path.c_str());
                std::exit(2);
            }
            ::close(fd);
        }
        return many_ = dir;
    }

    // A directory of `count` empty files named as flat()'s, on tmpfs where /dev/shm is one
    // (else beside the others); empty with the reason in `why` when making them would take
    // longer than `budget_s` (judged from the first 2%) or the file system has no room.
    const std::string &million(long count, double budget_s, std::string &why)
    {
        if (!million_.empty() || !million_why_.empty()) {
            why = million_why_;
            return million_;
        }
        std::string base = root_;
        struct statfs sf {};
        if (::statfs("/dev/shm", &sf) == 0 && sf.f_type == 0x01021994 /* TMPFS_MAGIC */)
            base = "/dev/shm";
        million_where_ = base == root_ ? base + " (no tmpfs at /dev/shm)" : "tmpfs";
        struct statvfs sv {};
        if (::statvfs(base.c_str(), &sv) == 0 &&
            sv.f_favail < static_cast<unsigned long>(count) + 1000) {
            million_why_ = why = base + " has room for " + std::to_string(sv.f_favail) +
                                 " more files, fewer than the row needs";
            return million_;
        }
        std::string tmpl = base + "/mervo-million-XXXXXX";
        if (!::mkdtemp(tmpl.data())) {
            million_why_ = why = tmpl + ": " + std::strerror(errno);
            return million_;
        }
        extra_.push_back(tmpl);
        static const char *exts[] = {"txt", "c", "cpp", "h", "md", "zip", "", "tar.gz"};
        int64_t t0 = bench_now_ns();
        long probe = count / 50;
        for (long i = 0; i < count; i++) {
            std::string name = tmpl + "/file" + std::to_string(i);
            const char *ext = exts[i % 8];
            if (*ext)
                name += std::string(".") + ext;
            int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0) {
                std::perror(name.c_str());
                std::exit(2);
            }
            ::close(fd);
            if (i + 1 == probe) {
                double s = static_cast<double>(bench_now_ns() - t0) / 1e9;
                double all = s * static_cast<double>(count) / static_cast<double>(probe);
                if (all > budget_s) {
                    char buf[200];
                    std::snprintf(buf, sizeof buf, "making the files would take about %.0f s "
                                  "(%ld took %.1f s), more than %.0f s", all, probe, s,
                                  budget_s);
                    million_why_ = why = buf;
                    std::error_code ec;
                    fs::remove_all(tmpl, ec);
                    return million_;
                }
            }
        }
        char made[32];
        std::snprintf(made, sizeof made, "%.1f s", static_cast<double>(bench_now_ns() - t0) / 1e9);
        million_made_ = made;
        return million_ = tmpl;
    }
    const std::string &million_where() const { return million_where_; }
    const std::string &million_made() const { return million_made_; }

    // Removes the fixtures made outside the root (the root goes as a whole).
    void remove_extra()
    {
        for (const auto &dir : extra_) {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
        extra_.clear();
    }
    const std::vector<std::string> &extra() const { return extra_; }

    const std::string &root() const { return root_; }

private:
    std::string root_;
    std::string million_, million_why_, million_where_, million_made_;
    std::vector<std::string> extra_;
    std::string big_, many_, find_tree_;
    int find_matches_ = 0;
    std::map<int, std::string> flat_, trees_;
    std::map<std::string, std::string> homes_;
    std::map<std::string, std::pair<std::string, int>> archives_;
};

enum class Unit { MS, BYTES, MIB, PER_S };
// A goal: MERVO's figure over the peer's at most the value, below or at most the value
// itself, at most the peer's plus the value, or none (a figure shown for comparison).
enum class Goal { RATIO_AT_MOST, BELOW, AT_MOST, PEER_PLUS, NONE };

// A further peer of a row, on a line of its own below it.
struct PeerLine {
    std::string name;
    double value = -1;      // negative when it has no figure
    Goal goal = Goal::NONE;
    double goal_value = 0;
    std::string goal_text;
};

// What a row reports: MERVO's figure, the peer's (negative when none is measured), and notes.
struct Result {
    std::string work;       // shown instead of the row's work when not empty
    bool built = true;
    bool ok = true;
    bool skipped = false;   // the machine does not allow the row; the notes say why
    double mervo = 0;
    double peer = -1;
    std::string peer_text;  // shown instead of a measured peer figure
    std::vector<PeerLine> more;
    std::vector<std::string> notes;
};

struct ShowRun;

struct Bench {
    Options opt;
    Fixtures fx;
    std::map<std::string, ShowRun> shows;  // the start rows' rounds, by their key
};

std::string grouped(long count);

struct BenchRow {
    const char *key;        // for --only
    const char *work;
    const char *peer;
    Unit unit;
    Goal goal;
    double goal_value;
    const char *goal_text;
    Result (*run)(Bench &);  // null: the subsystem is not built yet
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double ms_since(int64_t t0) { return static_cast<double>(bench_now_ns() - t0) / 1e6; }

std::vector<std::string> base_env(const std::string &home)
{
    return {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "HOME=" + home,
            "XDG_CONFIG_HOME=" + home, "COMSPEC=/bin/sh", "LC_ALL=C"};
}

// Starts MERVO on `dir` (drive C:) with the profile in `home`. The home directory is mapped
// as drive H: as well, so that the profile is found through the drive map.
bool mervo_start(PtySession &s, const Bench &b, const std::string &dir, const std::string &home)
{
    auto env = base_env(home);
    env.push_back("MERVO_DRIVES=C=" + dir + ";H=" + home);
    return s.start({b.opt.program}, env, dir);
}

// How the first screen of the listing was reached.
struct Shown {
    bool ok = false;
    double ms = 0;           // from the start until the listing result is on the screen
    double logo_ms = 0;      // from the start until the logo waited for its key
    long count = -1;         // the total on the status line
    bool limit_box = false;  // the *ENTRIES message box was the result shown
    bool warning = false;    // a profile warning had to be answered
    size_t end = 0;          // output offset of the list frame's end
    std::string why;
};

// The total of the status line ("n OF total") last written at or before `end`.
long status_total(const std::string &out, size_t end)
{
    size_t at = out.rfind(STATUS_COUNT, end);
    if (at == std::string::npos)
        return -1;
    return std::strtol(out.c_str() + at + STATUS_COUNT.size(), nullptr, 10);
}

// Drives a started MERVO from its start to the list: answers a profile warning and the
// logo with a key each; the time stops at the first screen of the listing's result (the
// list, or the message box that the *ENTRIES limit was reached). Then waits for the list.
Shown mervo_show(PtySession &s, int64_t t0)
{
    Shown r;
    size_t pos = 0;
    bool logo_left = false;
    for (int step = 0; step < 8; ++step) {
        size_t end = 0;
        std::vector<std::string> wanted = {PROFILE_WARNING, LOGO_WAIT};
        if (logo_left)
            wanted = {LIMIT_BOX, CURSOR_SHOWN};
        int which = s.wait_for_any(wanted, pos, START_TIMEOUT_MS, &end);
        if (which < 0) {
            r.why = logo_left ? "the list never showed" : "the logo never showed";
            return r;
        }
        pos = end;
        if (!logo_left && which == 0) {
            r.warning = true;
            s.send(" ");
        } else if (!logo_left) {
            logo_left = true;
            r.logo_ms = ms_since(t0);
            s.send(" ");
        } else {
            if (!r.limit_box)
                r.ms = ms_since(t0);
            if (which == 0) {
                r.limit_box = true;
                continue;  // the box closes by itself; the list follows
            }
            r.ok = true;
            r.end = end;
            r.count = status_total(s.output(), end);
            return r;
        }
    }
    r.why = "too many steps before the list";
    return r;
}

// Esc at the drive root opens the main menu on Exit, Enter selects it. True when the
// program then ended with exit code 0.
bool mervo_leave(PtySession &s)
{
    size_t mark = s.output().size();
    s.send("\x1b");
    if (s.wait_for(MENU_CORNER, mark, STEP_TIMEOUT_MS) < 0)
        return false;
    s.send("\r");
    int status = s.wait_exit(STEP_TIMEOUT_MS);
    return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One timed run of a peer command into a terminal of the same size: until it has ended and
// everything it wrote is read. Negative when it failed.
double peer_run(const std::vector<std::string> &argv, const std::string &cwd,
                const std::string &home, int rows = 25, int cols = 80,
                int timeout_ms = START_TIMEOUT_MS)
{
    PtySession s;
    int64_t t0 = bench_now_ns();
    if (!s.start(argv, base_env(home), cwd, rows, cols))
        return -1;
    int status = s.wait_exit(timeout_ms);
    double ms = ms_since(t0);
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return ms;
}

// One timed run of a peer command with its output thrown away (/dev/null), for comparison
// with its run into a terminal. Negative when it failed or took longer than the bound.
double peer_quiet_run(const std::vector<std::string> &argv, const std::string &cwd,
                      const std::string &home)
{
    std::vector<std::string> env = base_env(home);
    std::vector<char *> av = exec_strings(argv), ev = exec_strings(env);
    int64_t t0 = bench_now_ns();
    pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::chdir(cwd.c_str()) != 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0)
            ::_exit(126);
        ::execve(av[0], av.data(), ev.data());
        ::_exit(127);
    }
    // The wait is bounded: a process descriptor becomes readable when the child ends.
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p = {pidfd, POLLIN, 0};
        int ready = ::poll(&p, 1, START_TIMEOUT_MS);
        ::close(pidfd);
        if (ready <= 0)
            ::kill(pid, SIGKILL);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    double ms = ms_since(t0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// The profile of a run on `entries` files: room for all of them, as far as the program
// allows, and an idle period of 1 s.
std::string profile_for(int entries)
{
    // A number outside the range would be a profile warning that waits for a key.
    entries = std::clamp<int>(entries, ENTRIES_MIN, ENTRIES_MAX);
    return "; profile of the benchmark run\n*ENTRIES " + std::to_string(entries) +
           "\n*KEYWAIT 1\n";
}

// A MERVO session showing the flat fixture of `count` files, ready for more keys.
struct Session {
    PtySession pty;
    Shown shown;
};

bool open_session(Session &s, Bench &b, int count, std::vector<std::string> &notes,
                  const std::string &profile_lines = "", bool utf8 = false)
{
    const std::string &dir = b.fx.flat(count, utf8);
    const std::string &home = b.fx.home(profile_for(count) + profile_lines);
    int64_t t0 = bench_now_ns();
    if (!mervo_start(s.pty, b, dir, home)) {
        notes.push_back(s.pty.error());
        return false;
    }
    s.shown = mervo_show(s.pty, t0);
    if (!s.shown.ok)
        notes.push_back(s.shown.why);
    return s.shown.ok;
}

// One frame of the list after `act` (a key sent, a signal): the time until the frame ends
// and the bytes written until the output settles. False when no frame ended.
struct Frame {
    double ms = 0;
    double bytes = 0;
};

bool next_frame(PtySession &pty, const std::function<void()> &act, Frame &f)
{
    size_t mark = pty.output().size();
    int64_t t0 = bench_now_ns();
    act();
    if (pty.wait_for(CURSOR_SHOWN, mark, STEP_TIMEOUT_MS) < 0)
        return false;
    f.ms = ms_since(t0);
    pty.drain(30);
    f.bytes = static_cast<double>(pty.output().size() - mark);
    return true;
}

// ---- Start and show a directory, beside ls -l and the file managers ----

// The terminal of the start rows, for every side alike.
constexpr int SHOW_ROWS = 30;
constexpr int SHOW_COLS = 100;
// The bound of one run of the peers on the largest directories.
constexpr int LARGE_TIMEOUT_MS = 120000;

// A file manager measured beside MERVO: how it starts and where it lists the files. It is
// ready once every file row of its first screen shows a name of the directory and the last
// one the name that comes there in byte order (both sort by name, as MERVO and ls do).
struct Manager {
    const char *name;
    const char *path;
    int first_row;  // the screen row of the first file (0 is the top)
    int file_rows;  // the rows of files on a full first screen of SHOW_ROWS rows
    int cols;       // the columns the list takes (vifm's left pane)
};
// nnn draws its tabs and a blank row above the list and a mark and its status below it;
// vifm its title and the parent's "../" row above, the pane's status and the command line
// below. nnn runs in its detail mode (-d), which shows each file's size and time as MERVO
// and ls -l do.
const Manager NNN = {"nnn", "/usr/bin/nnn", 2, SHOW_ROWS - 4, SHOW_COLS};
const Manager VIFM = {"vifm", "/usr/bin/vifm", 2, SHOW_ROWS - 4, SHOW_COLS / 2};

// A home for the file managers that holds nothing of the user's: empty configuration files
// where each reads its own, and an empty directory for vifm's second pane.
std::string manager_home(Bench &b)
{
    std::string dir = b.fx.root() + "/peerhome";
    if (!fs::exists(dir)) {
        fs::create_directories(dir + "/vifm");
        fs::create_directories(dir + "/nnn");
        fs::create_directories(dir + "/empty");
        std::ofstream(dir + "/vifm/vifmrc") << "";
    }
    return dir;
}

std::vector<std::string> manager_argv(const Manager &m, const std::string &dir,
                                      const std::string &home)
{
    if (&m == &NNN)
        return {m.path, "-d", dir};
    return {m.path, dir, home + "/empty"};
}

// True when `row` holds `name` as a whole name (between blanks, the row's ends or a marker).
bool row_has_name(const std::string &row, const std::string &name)
{
    for (size_t at = row.find(name); at != std::string::npos; at = row.find(name, at + 1)) {
        size_t end = at + name.size();
        bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(row[at - 1]));
        bool after = end == row.size() || row[end] == ' ' || row[end] == '/';
        if (before && after)
            return true;
    }
    return false;
}

// True when `row` shows a name of the flat fixtures ("file" and digits).
bool row_has_fixture_name(const std::string &row)
{
    for (size_t at = row.find("file"); at != std::string::npos; at = row.find("file", at + 1))
        if (at + 4 < row.size() && std::isdigit(static_cast<unsigned char>(row[at + 4])))
            return true;
    return false;
}

bool manager_ready(const Manager &m, const TermScreen &t, const std::string &last_name)
{
    for (int r = m.first_row; r < m.first_row + m.file_rows; ++r)
        if (!row_has_fixture_name(t.row(r).substr(0, static_cast<size_t>(m.cols))))
            return false;
    std::string last = t.row(m.first_row + m.file_rows - 1).substr(0, static_cast<size_t>(m.cols));
    return row_has_name(last, last_name);
}

// One run of a file manager on `dir`: the milliseconds from its start until its first screen
// is ready, and its peak memory in KiB once it is ended; negative with the reason in `why`.
double manager_run(const Manager &m, const std::string &dir, const std::string &home,
                   const std::string &last_name, int timeout_ms, long *rss_kb, std::string &why)
{
    auto env = base_env(home);
    env.push_back("VIFM=" + home + "/vifm");
    PtySession s;
    int64_t t0 = bench_now_ns();
    if (!s.start(manager_argv(m, dir, home), env, dir, SHOW_ROWS, SHOW_COLS)) {
        why = s.error();
        return -1;
    }
    TermScreen screen(SHOW_ROWS, SHOW_COLS);
    size_t pos = 0;
    int64_t deadline = t0 + static_cast<int64_t>(timeout_ms) * 1000000;
    double ms = -1;
    for (;;) {
        screen.feed(s.output().substr(pos));
        pos = s.output().size();
        if (manager_ready(m, screen, last_name)) {
            ms = ms_since(t0);
            break;
        }
        int64_t left_ms = (deadline - bench_now_ns()) / 1000000;
        if (left_ms <= 0 || !s.read_some(static_cast<int>(left_ms)))
            break;
    }
    s.signal(SIGKILL);
    s.wait_exit(STEP_TIMEOUT_MS);
    *rss_kb = s.max_rss_kb();
    if (ms < 0)
        why = std::string(m.name) + " never showed a full first screen ending in " + last_name +
              "; its screen:\n" + screen.text();
    return ms;
}

// The sides of the start rows: MERVO and its peers, each in a terminal of SHOW_ROWS x
// SHOW_COLS.
enum ShowSide { SIDE_MERVO, SIDE_LS, SIDE_NNN, SIDE_VIFM, SIDE_COUNT };
const char *const SIDE_NAMES[SIDE_COUNT] = {"MERVO", "ls -l", "nnn", "vifm"};

// The medians of the rounds of one start row.
struct ShowRun {
    bool ok = true;
    std::vector<std::string> notes;
    double ms[SIDE_COUNT] = {-1, -1, -1, -1};
    double peak_mib[SIDE_COUNT] = {-1, -1, -1, -1};
    std::string missing[SIDE_COUNT];  // why a side that was asked for has no figure
    int rounds = 0;
};

// What one start row measures.
struct ShowSpec {
    std::string key;        // the run's name among the cached ones
    std::string dir;        // the directory listed
    std::string names_dir;  // where its names are read from (the source of a mount)
    std::string home;       // MERVO's home with the profile for the count
    long count = 0;
    bool sides[SIDE_COUNT] = {true, true, false, false};
    int reps = REPS;
    int timeout_ms = START_TIMEOUT_MS;
};

// One run of MERVO on `dir`: the milliseconds to its first screen of the listing's result
// (the logo answered at once), its peak memory once it ended; negative when it failed.
double mervo_show_run(Bench &b, const ShowSpec &spec, Shown *shown, long *rss_kb,
                      std::string &why)
{
    PtySession s;
    auto env = base_env(spec.home);
    env.push_back("MERVO_DRIVES=C=" + spec.dir + ";H=" + spec.home);
    int64_t t0 = bench_now_ns();
    if (!s.start({b.opt.program}, env, spec.dir, SHOW_ROWS, SHOW_COLS)) {
        why = s.error();
        return -1;
    }
    *shown = mervo_show(s, t0);
    if (!shown->ok) {
        why = shown->why;
        return -1;
    }
    if (!mervo_leave(s)) {
        why = "the exit keys did not end the program with code 0";
        return -1;
    }
    *rss_kb = s.max_rss_kb();
    return shown->ms;
}

// The rounds of a start row, every side in turn first, one untimed round first so that all
// meet a warm cache; cached by key so that the memory rows reuse the start rows' runs.
const ShowRun &show_rounds(Bench &b, const ShowSpec &spec)
{
    auto cached = b.shows.find(spec.key);
    if (cached != b.shows.end())
        return cached->second;
    ShowRun &run = b.shows[spec.key];
    std::string last_name[2];  // the name on the last file row of nnn's and of vifm's screen
    std::string peer_home = manager_home(b);
    if (spec.sides[SIDE_NNN] || spec.sides[SIDE_VIFM]) {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(spec.names_dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        if (names.size() > static_cast<size_t>(NNN.file_rows)) {
            last_name[0] = names[static_cast<size_t>(NNN.file_rows - 1)];
            last_name[1] = names[static_cast<size_t>(VIFM.file_rows - 1)];
        }
    }
    bool on[SIDE_COUNT];
    for (int side = 0; side < SIDE_COUNT; ++side) {
        on[side] = spec.sides[side];
        const Manager *m = side == SIDE_NNN ? &NNN : side == SIDE_VIFM ? &VIFM : nullptr;
        if (on[side] && m && ::access(m->path, X_OK) != 0) {
            on[side] = false;
            run.missing[side] = std::string(m->name) + " is not installed (./scripts/deps --bench)";
        }
    }
    std::vector<double> ms[SIDE_COUNT], peak[SIDE_COUNT], logos;
    long shown_count = -1;
    bool limit = false, warning = false;
    for (int rep = -1; rep < spec.reps; ++rep) {
        for (int turn = 0; turn < SIDE_COUNT; ++turn) {
            int side = (turn + rep + SIDE_COUNT) % SIDE_COUNT;
            if (!on[side])
                continue;
            std::string why;
            long rss_kb = -1;
            double t = -1;
            if (side == SIDE_MERVO) {
                Shown shown;
                t = mervo_show_run(b, spec, &shown, &rss_kb, why);
                shown_count = shown.count;
                limit = limit || shown.limit_box;
                warning = warning || shown.warning;
                if (t >= 0 && rep >= 0)
                    logos.push_back(shown.logo_ms);
            } else if (side == SIDE_LS) {
                t = peer_run({"/bin/ls", "-l"}, spec.dir, peer_home, SHOW_ROWS, SHOW_COLS,
                             spec.timeout_ms);
                if (t < 0)
                    why = "ls -l failed";
            } else {
                const Manager &m = side == SIDE_NNN ? NNN : VIFM;
                t = manager_run(m, spec.dir, peer_home, last_name[side == SIDE_NNN ? 0 : 1],
                                spec.timeout_ms, &rss_kb, why);
            }
            if (t < 0) {
                // A peer that fails loses its figure; MERVO failing ends the row.
                if (side == SIDE_MERVO)
                    run.ok = false;
                on[side] = false;
                run.missing[side] = std::string(SIDE_NAMES[side]) + " failed: " + why;
                if (!run.ok)
                    return run;
                continue;
            }
            if (rep < 0)
                continue;
            ms[side].push_back(t);
            if (rss_kb > 0)
                peak[side].push_back(static_cast<double>(rss_kb) / 1024.0);
        }
    }
    run.rounds = spec.reps;
    for (int side = 0; side < SIDE_COUNT; ++side) {
        if (!ms[side].empty())
            run.ms[side] = median(ms[side]);
        if (!peak[side].empty())
            run.peak_mib[side] = median(peak[side]);
        if (spec.sides[side] && !run.missing[side].empty())
            run.notes.push_back(run.missing[side]);
    }
    char split[160];
    std::snprintf(split, sizeof split,
                  "%.2f ms until the logo waits for its key, %.2f ms from that key to the list",
                  median(logos), run.ms[SIDE_MERVO] - median(logos));
    run.notes.push_back(split);
    if (shown_count != spec.count)
        run.notes.push_back("the status line shows " + grouped(shown_count) + " of " +
                            grouped(spec.count) + " files with *ENTRIES " +
                            std::to_string(std::min<long>(spec.count, ENTRIES_MAX)) +
                            " (the program's ceiling)");
    if (limit)
        run.notes.push_back("the first result on the screen is the *ENTRIES limit box, "
                            "timed to its appearance; it stays 3 s before the list shows");
    if (warning)
        run.notes.push_back("the start showed a profile warning that waited for a key");
    return run;
}

// The profile of the start rows on `count` files: room for as many as the program allows.
const std::string &show_home(Bench &b, long count)
{
    return b.fx.home(profile_for(static_cast<int>(std::min<long>(count, ENTRIES_MAX))));
}

ShowSpec flat_spec(Bench &b, int count, bool managers)
{
    ShowSpec spec;
    spec.key = "flat" + std::to_string(count);
    spec.dir = spec.names_dir = b.fx.flat(count);
    spec.home = show_home(b, count);
    spec.count = count;
    spec.sides[SIDE_NNN] = spec.sides[SIDE_VIFM] = managers;
    spec.timeout_ms = count > 32000 ? LARGE_TIMEOUT_MS : START_TIMEOUT_MS;
    return spec;
}

// A peer's figure on a line of its own below the row, with its own goal when it has one.
PeerLine peer_line(const ShowRun &run, int side, Goal goal, double goal_value,
                   const char *goal_text, bool memory = false)
{
    PeerLine line;
    line.name = SIDE_NAMES[side];
    line.value = memory ? run.peak_mib[side] : run.ms[side];
    line.goal = goal;
    line.goal_value = goal_value;
    line.goal_text = goal_text;
    return line;
}

// A start row: MERVO beside ls -l (the row's peer), nnn (a goal of its own) and vifm (shown
// for comparison).
Result show_result(const ShowRun &run, bool managers)
{
    Result res;
    res.ok = run.ok;
    res.notes = run.notes;
    res.mervo = run.ms[SIDE_MERVO];
    res.peer = run.ms[SIDE_LS];
    if (managers) {
        res.more.push_back(peer_line(run, SIDE_NNN, Goal::RATIO_AT_MOST, 1.0, "<= 1.0"));
        res.more.push_back(peer_line(run, SIDE_VIFM, Goal::NONE, 0, "-"));
        res.notes.insert(res.notes.begin(),
                         "each side timed in a 100x30 terminal from its start until every file "
                         "row of its first screen is drawn (MERVO's logo key sent as soon as "
                         "the logo waits; nnn -d and vifm with empty configurations, ready when "
                         "each list row shows a file and the last the one byte order puts "
                         "there); ls -l until it ended");
    }
    return res;
}

// The start rows at the sizes of today's directories and beyond MERVO's ceiling.
Result show_flat(Bench &b, int count)
{
    return show_result(show_rounds(b, flat_spec(b, count, true)), true);
}

Result row_start_2500(Bench &b) { return show_flat(b, 2500); }
Result row_show_32000(Bench &b) { return show_flat(b, 32000); }
Result row_show_100000(Bench &b) { return show_flat(b, 100000); }
Result row_show_32000_utf8(Bench &b)
{
    ShowSpec spec;
    spec.key = "utf8-32000";
    spec.dir = spec.names_dir = b.fx.flat(32000, true);
    spec.home = show_home(b, 32000);
    spec.count = 32000;
    spec.reps = REPS_LARGE;
    return show_result(show_rounds(b, spec), false);
}

// Peak memory of MERVO beside nnn's on the runs of a start row: the maximum resident size of
// each program and what it started, as the kernel reports it when the program is reaped.
Result peak_row(Bench &b, int count)
{
    const ShowRun &run = show_rounds(b, flat_spec(b, count, true));
    Result res;
    res.ok = run.ok && run.peak_mib[SIDE_MERVO] > 0;
    res.mervo = run.peak_mib[SIDE_MERVO];
    res.peer = run.peak_mib[SIDE_NNN];
    if (!run.missing[SIDE_NNN].empty())
        res.notes.push_back(run.missing[SIDE_NNN]);
    res.more.push_back(peer_line(run, SIDE_VIFM, Goal::NONE, 0, "-", true));
    // MERVO holds fewer entries than the directory has where its ceiling cuts the list.
    for (const auto &n : run.notes)
        if (n.rfind("the status line shows", 0) == 0)
            res.notes.push_back(n);
    res.notes.push_back("the peak resident size (wait4's ru_maxrss) of each run of the start "
                        "row on the same directory: MERVO to its exit after the list, the "
                        "managers until they are ended once their first screen shows");
    return res;
}

Result row_peak_2500(Bench &b) { return peak_row(b, 2500); }
Result row_peak_32000(Bench &b) { return peak_row(b, 32000); }
Result row_peak_100000(Bench &b) { return peak_row(b, 100000); }

// ---- A million files ----

constexpr long MILLION_FILES = 1000000;
// The longest the million files may take to make; a machine that would take longer skips
// the row.
constexpr double MILLION_BUDGET_S = 60;

Result row_list_million(Bench &b)
{
    Result res;
    std::string why;
    const std::string &dir = b.fx.million(MILLION_FILES, MILLION_BUDGET_S, why);
    if (dir.empty()) {
        res.skipped = true;
        res.notes.push_back(why);
        return res;
    }
    ShowSpec spec;
    spec.key = "million";
    spec.dir = spec.names_dir = dir;
    spec.home = show_home(b, MILLION_FILES);
    spec.count = MILLION_FILES;
    spec.reps = REPS_LARGE;
    spec.timeout_ms = LARGE_TIMEOUT_MS;
    res = show_result(show_rounds(b, spec), false);
    res.notes.insert(res.notes.begin(), "empty files on " + b.fx.million_where() +
                                            ", timed as the start rows; made in " +
                                            b.fx.million_made());
    // No other row lists them; the memory they take on tmpfs is given back at once.
    if (!b.opt.keep)
        b.fx.remove_extra();
    return res;
}

// ---- A slow remote file system ----

// How long the delaying file system may take to mount and to end.
constexpr int SLOW_MOUNT_WAIT_MS = 5000;

// The delaying pass-through file system mounted for one row, unmounted when it ends.
class SlowMount {
public:
    ~SlowMount() { stop(); }

    // Mounts `source` on `mount_point` through `program`; false with the reason in `why`
    // when the mount is refused or does not come up within its bound.
    bool start(const std::string &program, const std::string &source,
               const std::string &mount_point, int delay_us, const std::string &log,
               std::string &why)
    {
        mount_point_ = mount_point;
        struct stat before {};
        if (::stat(mount_point.c_str(), &before) != 0) {
            why = mount_point + ": " + std::strerror(errno);
            return false;
        }
        std::vector<std::string> argv = {program, "--delay-us", std::to_string(delay_us),
                                         source, mount_point};
        std::vector<char *> av = exec_strings(argv);
        pid_ = ::fork();
        if (pid_ < 0) {
            why = std::string("fork: ") + std::strerror(errno);
            return false;
        }
        if (pid_ == 0) {
            int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0)
                ::_exit(126);
            ::execv(av[0], av.data());
            ::_exit(127);
        }
        // Mounted once the mount point is another device than the directory under it.
        int64_t deadline = bench_now_ns() + int64_t{SLOW_MOUNT_WAIT_MS} * 1000000;
        while (bench_now_ns() < deadline) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                std::ifstream in(log);
                std::string text((std::istreambuf_iterator<char>(in)), {});
                while (!text.empty() && text.back() == '\n')
                    text.pop_back();
                why = "the FUSE mount was refused" + (text.empty() ? "" : ": " + text);
                return false;
            }
            struct stat now {};
            if (::stat(mount_point.c_str(), &now) == 0 && now.st_dev != before.st_dev)
                return true;
            timespec ts{0, 10000000};
            ::nanosleep(&ts, nullptr);
        }
        why = "the FUSE mount did not come up within 5 s";
        stop();
        return false;
    }

    // Ends the file system (it unmounts itself on SIGTERM); a lazy unmount when it does not.
    void stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd >= 0) {
            pollfd p = {pidfd, POLLIN, 0};
            if (::poll(&p, 1, SLOW_MOUNT_WAIT_MS) <= 0)
                ::kill(pid_, SIGKILL);
            ::close(pidfd);
        }
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        std::ifstream mounts("/proc/self/mounts");
        std::string line;
        bool still = false;
        while (std::getline(mounts, line))
            still = still || line.find(" " + mount_point_ + " ") != std::string::npos;
        if (still)
            peer_run({"/usr/bin/fusermount3", "-u", "-z", mount_point_}, "/", "/");
    }

private:
    pid_t pid_ = -1;
    std::string mount_point_;
};

// The 2,500 files through the delaying file system, beside ls -l and nnn on the same mount.
Result row_slow_mount(Bench &b)
{
    Result res;
    std::string program = b.opt.drivers + "/mervo_slowfs";
    if (::access(program.c_str(), X_OK) != 0) {
        res.skipped = true;
        res.notes.push_back(program + " is not built: libfuse3 was not found "
                                      "(./scripts/deps --bench installs it)");
        return res;
    }
    const std::string &source = b.fx.flat(2500);
    std::string mount_point = b.fx.root() + "/slowmount";
    fs::create_directories(mount_point);
    SlowMount mount;
    std::string why;
    if (!mount.start(program, source, mount_point, b.opt.fuse_delay_us,
                     b.fx.root() + "/slowfs.log", why)) {
        res.skipped = true;
        res.notes.push_back(why);
        return res;
    }
    ShowSpec spec;
    spec.key = "slowmount";
    spec.dir = mount_point;
    spec.names_dir = source;
    spec.home = show_home(b, 2500);
    spec.count = 2500;
    spec.sides[SIDE_NNN] = true;
    spec.timeout_ms = LARGE_TIMEOUT_MS;
    const ShowRun &run = show_rounds(b, spec);
    mount.stop();
    res = show_result(run, false);
    res.more.push_back(peer_line(run, SIDE_NNN, Goal::RATIO_AT_MOST, 1.0, "<= 1.0"));
    char note[240];
    std::snprintf(note, sizeof note,
                  "through a FUSE pass-through of the 2,500 files that waits %d us in every "
                  "request and lets the kernel cache nothing, timed as the start rows",
                  b.opt.fuse_delay_us);
    res.notes.insert(res.notes.begin(), note);
    return res;
}

// Re-sorting the 2,500 entries: no key reaches a sort yet, so the library function is
// timed, from directory order each time.
// The sorts of the shipped profile on Shift+F4 to F7 (name, extension, date newest first,
// size largest first), as the terminal sends those keys; each changes the order the one
// before left.
const struct {
    const char *key;
    const char *definition;
} SORT_KEYS[] = {
    {"\x1b[1;2S", "*PFKEYS S4 (NAM) /SN\n"},
    {"\x1b[15;2~", "*PFKEYS S5 (EXT) /ST\n"},
    {"\x1b[17;2~", "*PFKEYS S6 (DAT) /SD\n"},
    {"\x1b[18;2~", "*PFKEYS S7 (SIZ) /SB\n"},
};

// A re-sort of the 2,500 entries shown: a sort key pressed until the list's new frame is
// on the screen; the sort function alone goes into the notes.
Result row_resort_2500(Bench &b)
{
    Result res;
    std::string keys;
    for (const auto &k : SORT_KEYS)
        keys += k.definition;
    Session s;
    if (!open_session(s, b, 2500, res.notes, keys)) {
        res.ok = false;
        return res;
    }
    std::vector<double> times, bytes;
    for (int rep = 0; rep < REPS * 4; ++rep) {
        Frame f;
        if (!next_frame(s.pty, [&] { s.pty.send(SORT_KEYS[(rep + 1) % 4].key); }, f)) {
            res.ok = false;
            res.notes.push_back("a sort key drew no new frame of the list");
            return res;
        }
        times.push_back(f.ms);
        bytes.push_back(f.bytes);
    }
    mervo_leave(s.pty);
    res.mervo = median(times);

    // The sort alone, in the harness's own process.
    const std::string &dir = b.fx.flat(2500);
    std::string spec = "C=" + dir;
    if (::chdir(dir.c_str()) == 0 && dos_init(spec.c_str()) == 0) {
        settings.entries = 2500;
        spec_add(0, "*.*");
        static const char SORTS[] = {'N', 'E', 'S', 'D'};
        std::vector<double> alone;
        for (int rep = 0; rep < REPS * 4; ++rep) {
            scan_listing(0);
            int64_t t0 = bench_now_ns();
            static_cast<void>(sort_list(SORTS[rep % 4], rep % 8 < 4 ? 0 : '-')); // known keys
            alone.push_back(ms_since(t0));
        }
        list_free();
        spec_clear();
        char note[200];
        std::snprintf(note, sizeof note, "sort_list alone on the 2,500 entries in directory "
                      "order, each key both ways: %.2f ms", median(alone));
        res.notes.push_back(note);
    }
    char how[240];
    std::snprintf(how, sizeof how, "Shift+F4 to F7 (the shipped profile's sorts by name, "
                  "extension, date and size) in turn, each timed from the key until the list's "
                  "new frame is on the screen (%.0f bytes a frame)", median(bytes));
    res.notes.push_back(how);
    return res;
}

// Bytes the program writes for one cursor move, beside a full repaint (SIGCONT makes it
// repaint everything, as after a suspend).
Result row_cursor_bytes(Bench &b)
{
    Result res;
    Session s;
    if (!open_session(s, b, 2500, res.notes)) {
        res.ok = false;
        return res;
    }
    std::vector<double> moves, repaints;
    for (int rep = 0; rep < REPS; ++rep) {
        Frame move, repaint;
        if (!next_frame(s.pty, [&] { s.pty.send(KEY_DOWN); }, move))
            break;
        moves.push_back(move.bytes);
        if (!next_frame(s.pty, [&] { s.pty.signal(SIGCONT); }, repaint))
            break;
        repaints.push_back(repaint.bytes);
    }
    if (moves.size() < static_cast<size_t>(REPS) || repaints.size() < moves.size()) {
        res.ok = false;
        res.notes.push_back("a cursor move or a repaint wrote no complete frame");
        return res;
    }
    mervo_leave(s.pty);
    res.mervo = median(moves);
    res.peer = median(repaints);
    return res;
}

// Resident memory while the 2,500 entries are shown (VmRSS of the program).
Result row_memory_2500(Bench &b)
{
    Result res;
    std::vector<double> rss;
    for (int rep = 0; rep < REPS_LARGE; ++rep) {
        Session s;
        if (!open_session(s, b, 2500, res.notes)) {
            res.ok = false;
            return res;
        }
        s.pty.drain(100);
        long kb = proc_status_field(s.pty.pid(), "VmRSS");
        if (kb > 0)
            rss.push_back(static_cast<double>(kb) / 1024.0);
        mervo_leave(s.pty);
    }
    res.mervo = median(rss);
    res.peer_text = "nnn: 4.3 MiB";
    res.notes.push_back("VmRSS while the list is shown; the peer's figure is its published one "
                        "for 13.5k files");
    return res;
}

// Wake-ups while idle: voluntary context switches of the program, second by second, once
// the idle period (*KEYWAIT 1) is over.
Result row_idle_wakeups(Bench &b)
{
    Result res;
    Session s;
    if (!open_session(s, b, 2500, res.notes)) {
        res.ok = false;
        return res;
    }
    s.pty.drain(2000);
    std::vector<double> per_second;
    long before = proc_status_field(s.pty.pid(), "voluntary_ctxt_switches");
    for (int rep = 0; rep < REPS_LARGE && before >= 0; ++rep) {
        s.pty.drain(1000);
        long now = proc_status_field(s.pty.pid(), "voluntary_ctxt_switches");
        per_second.push_back(static_cast<double>(now - before));
        before = now;
    }
    mervo_leave(s.pty);
    if (per_second.empty()) {
        res.ok = false;
        res.notes.push_back("/proc/PID/status could not be read");
        return res;
    }
    res.mervo = median(per_second);
    res.peer = 0;
    res.notes.push_back("counted over " + std::to_string(per_second.size()) +
                        " seconds after the 1 s idle period (*KEYWAIT 1)");
    return res;
}

// ---- Steps taken with keys in a shown list: the tree, the find, an archive ----

constexpr int STEP_RESULT_TIMEOUT_MS = 60000;

// Reads the program's output frame by frame (a frame ends where the cursor is shown again)
// into `screen`, from offset `*pos` on, until `done` holds for the screen after a frame.
// Returns the time that frame was read, or -1 when it did not come within `timeout_ms`.
int64_t wait_screen(PtySession &s, TermScreen &screen, size_t *pos,
                    const std::function<bool(const TermScreen &)> &done, int timeout_ms)
{
    int64_t deadline = bench_now_ns() + static_cast<int64_t>(timeout_ms) * 1000000;
    for (;;) {
        int64_t left_ns = deadline - bench_now_ns();
        if (left_ns <= 0)
            return -1;
        long end = s.wait_for(CURSOR_SHOWN, *pos, static_cast<int>(left_ns / 1000000) + 1);
        if (end < 0)
            return -1;
        int64_t at = bench_now_ns();
        screen.feed(s.output().substr(*pos, static_cast<size_t>(end) - *pos));
        *pos = static_cast<size_t>(end);
        if (done(screen))
            return at;
    }
}

// A count with a comma between every three digits, as the table writes them.
std::string grouped(long count)
{
    std::string digits = std::to_string(count), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && digits[i - 1] != '-' && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// The total of the status line on the screen, -1 when it shows none.
long screen_total(const TermScreen &screen)
{
    return status_total(screen.row(0), screen.row(0).size());
}

// A step a user takes in the shown list of drive C:: keys that prepare it (each pair the
// keys and a text the screen shows once they took effect), then the key that is timed
// until `result` holds for the screen, then Esc, which closes the result again.
struct KeyStep {
    std::string dir;
    std::vector<std::pair<std::string, std::string>> prepare;
    std::string key;
    std::function<bool(const TermScreen &)> result;
    std::string during;   // a text drawn between the key and the result, or empty
    // When set, the key is timed once more in the same run after Esc, and noted so.
    std::string again;
};

struct StepRun {
    bool ok = false;
    double ms = 0;
    double again_ms = -1;
    bool during_seen = false;
    bool left = false;    // the exit keys ended the program with code 0
    std::string why;
};

// One run of MERVO with the profile it ships: started on the step's directory, the list
// shown (untimed), the step prepared, timed and closed, and the program left.
StepRun mervo_step(Bench &b, const KeyStep &step)
{
    StepRun r;
    const std::string &home = b.fx.home("");
    // The tree log and other caches of an earlier run are not this run's.
    std::error_code ec;
    fs::remove_all(home + "/.cache", ec);
    PtySession s;
    if (!mervo_start(s, b, step.dir, home)) {
        r.why = s.error();
        return r;
    }
    Shown shown = mervo_show(s, bench_now_ns());
    if (!shown.ok || shown.warning) {
        r.why = shown.ok ? "the start showed a profile warning: the shipped profile was not read"
                         : shown.why;
        return r;
    }
    TermScreen screen;
    size_t pos = 0;
    screen.feed(s.output().substr(0, shown.end));
    pos = shown.end;
    for (const auto &[keys, text] : step.prepare) {
        s.send(keys);
        auto shows = [&text](const TermScreen &t) { return t.shows(text); };
        if (wait_screen(s, screen, &pos, shows, STEP_TIMEOUT_MS) < 0) {
            r.why = "the screen never showed \"" + text + "\"";
            return r;
        }
    }
    auto gone = [&step](const TermScreen &t) { return !step.result(t); };
    for (int turn = 0; turn < (step.again.empty() ? 1 : 2); ++turn) {
        size_t mark = pos;
        int64_t t0 = bench_now_ns();
        s.send(step.key);
        int64_t at = wait_screen(s, screen, &pos, step.result, STEP_RESULT_TIMEOUT_MS);
        if (at < 0) {
            r.why = "the result never showed; the status line: " + screen.row(0);
            return r;
        }
        (turn == 0 ? r.ms : r.again_ms) = static_cast<double>(at - t0) / 1e6;
        if (turn == 0 && !step.during.empty())
            r.during_seen = s.output().find(step.during, mark) < pos;
        s.send(KEY_ESC);
        if (wait_screen(s, screen, &pos, gone, STEP_TIMEOUT_MS) < 0) {
            r.why = "Esc did not close the result";
            return r;
        }
    }
    r.ok = true;
    r.left = mervo_leave(s);
    return r;
}

// A step beside its peer's whole run into a terminal of the same size, interleaved, one
// untimed run of each first so that both meet a warm cache.
Result step_row(Bench &b, const KeyStep &step, const std::vector<std::string> &peer, int reps)
{
    Result res;
    if (::access(peer[0].c_str(), X_OK) != 0) {
        res.ok = false;
        res.notes.push_back(peer[0] + " is not installed (./scripts/deps --bench)");
        return res;
    }
    const std::string &home = b.fx.home("");
    std::vector<double> mine, peers, quiet, again;
    int during_missed = 0, not_left = 0;
    for (int rep = -1; rep < reps; ++rep) {
        for (int turn = 0; turn < 3; ++turn) {
            bool mervo_turn = turn == (rep % 2 == 0 ? 0 : 1);
            if (turn == 2) {
                double ms = peer_quiet_run(peer, step.dir, home);
                if (ms >= 0 && rep >= 0)
                    quiet.push_back(ms);
            } else if (mervo_turn) {
                StepRun r = mervo_step(b, step);
                if (!r.ok) {
                    res.ok = false;
                    res.notes.push_back(r.why);
                    return res;
                }
                not_left += r.left ? 0 : 1;
                if (rep < 0)
                    continue;
                mine.push_back(r.ms);
                if (r.again_ms >= 0)
                    again.push_back(r.again_ms);
                during_missed += !step.during.empty() && !r.during_seen ? 1 : 0;
            } else {
                double ms = peer_run(peer, step.dir, home);
                if (ms < 0) {
                    res.ok = false;
                    res.notes.push_back(peer[0] + " failed");
                    return res;
                }
                if (rep >= 0)
                    peers.push_back(ms);
            }
        }
    }
    res.mervo = median(mine);
    res.peer = median(peers);
    if (quiet.size() == mine.size()) {
        char note[160];
        std::snprintf(note, sizeof note,
                      "the peer with its output to /dev/null instead of the terminal: %.2f ms "
                      "(ratio %.2f)", median(quiet), res.mervo / median(quiet));
        res.notes.push_back(note);
    }
    if (!again.empty()) {
        char ms[32];
        std::snprintf(ms, sizeof ms, ": %.2f ms", median(again));
        res.notes.push_back(step.again + ms);
    }
    if (during_missed)
        res.notes.push_back(std::to_string(during_missed) + " of " + std::to_string(reps) +
                            " runs never drew \"" + step.during + "\" on the way");
    if (not_left)
        res.notes.push_back("the exit keys did not end the program with code 0");
    return res;
}

Result row_tree(Bench &b)
{
    KeyStep step;
    step.dir = b.fx.tree(b.opt.tree_dirs);
    step.key = KEY_F9;
    step.result = [](const TermScreen &t) { return t.shows(TREE_TITLE) && t.shows(TREE_FOOTER); };
    step.during = TREE_SCANNING;
    step.again = "F9 once more in the same run, the tree kept in memory (no scan)";
    Result res = step_row(b, step, {"/usr/bin/find", step.dir, "-type", "d"}, REPS);
    if (b.opt.tree_dirs != 20000)
        res.work = "tree scan of " + grouped(b.opt.tree_dirs) + " directories";
    res.notes.insert(res.notes.begin(),
                     "F9 (/TREE in the shipped profile) until the tree window is drawn, in a new "
                     "run each time: the tree log lasts one run (stamped with its start) and the "
                     "cache directory is emptied before each run, so every run scans the disk; "
                     "the peer prints each directory into the terminal");
    return res;
}

Result row_find(Bench &b)
{
    int matches = 0;
    KeyStep step;
    step.dir = b.fx.find_tree(&matches);
    step.prepare = {{KEY_SHIFT_F3, FIND_PROMPT}, {BENCH_FIND_PATTERN, BENCH_FIND_PATTERN}};
    step.key = KEY_ENTER;
    step.result = [matches](const TermScreen &t) { return screen_total(t) == matches; };
    Result res = step_row(b, step, {"/usr/bin/find", step.dir, "-iname", BENCH_FIND_PATTERN},
                          REPS);
    res.notes.insert(res.notes.begin(),
                     std::string("Shift+F3 (/FIND in the shipped profile) and ") +
                         BENCH_FIND_PATTERN + ", timed from Enter until the find listing of " +
                         grouped(matches) + " files is on the screen; the peer prints "
                         "their paths into the terminal");
    return res;
}

// Enter on the archive, the only file of its directory, until its top level is listed.
Result archive_row(Bench &b, const BenchArchive &archive, const char *peer_tool,
                   const char *peer_list)
{
    int top_level = 0;
    KeyStep step;
    step.dir = b.fx.archive(archive, &top_level);
    step.key = KEY_ENTER;
    std::string name = archive.name;
    step.result = [top_level, name](const TermScreen &t) {
        return screen_total(t) == top_level && t.shows(name);
    };
    Result res = step_row(b, step, {peer_tool, peer_list, archive.name}, REPS);
    res.notes.insert(res.notes.begin(),
                     "Enter on the archive (the *EXECUTE rule /EXP of the shipped profile) until "
                     "its top level is listed: " + grouped(top_level) + " entries of " +
                         grouped(archive.members) +
                         " members" +
                         (top_level < archive.members
                              ? ", the subdirectories folded into one row each"
                              : "") +
                         "; the peer prints every member");
    return res;
}

Result row_zip(Bench &b) { return archive_row(b, BENCH_ARCHIVES[0], "/usr/bin/unzip", "-l"); }
Result row_lzh(Bench &b) { return archive_row(b, BENCH_ARCHIVES[1], "/usr/bin/lhasa", "l"); }
Result row_arc(Bench &b) { return archive_row(b, BENCH_ARCHIVES[2], "/usr/bin/nomarch", "-l"); }
Result row_zip_stub(Bench &b)
{
    return archive_row(b, BENCH_STUB_ARCHIVE, "/usr/bin/unzip", "-l");
}

// ---- Copies ----

constexpr uint64_t COPY_BIG_BYTES = uint64_t{1} << 30;
constexpr int COPY_MANY_FILES = 2000;
constexpr size_t COPY_MANY_BYTES = 8192;
constexpr int COPY_TIMEOUT_MS = 120000;
// Copies are short against the noise of a shared machine: more pairs than the other
// large rows.
constexpr int COPY_REPS = 7;

// Reads every file of `sources` to its end, so that each run starts with them in the page
// cache whatever ran before (another row, another user of the machine).
void warm(const std::vector<std::string> &sources)
{
    static std::vector<char> buf(size_t{1} << 20);
    for (const auto &path : sources) {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        while (fd >= 0 && ::read(fd, buf.data(), buf.size()) > 0) {
        }
        if (fd >= 0)
            ::close(fd);
    }
}

// CPU seconds (user and system) of the children the harness has waited for so far.
double children_cpu_ms()
{
    struct rusage ru {};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    auto ms = [](const timeval &t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(ru.ru_utime) + ms(ru.ru_stime);
}

// One timed run of a copy command, of the files `sources`: from its start until it ended
// with code 0 and its output is read; negative when it failed, with the CPU time it used
// in `cpu_ms`. Both sides start alike: the target directory new and empty, what the last
// run wrote on the disk (sync, so that neither side pays for the other's write-back), and
// the sources read just before (warm cache). Neither side's own writes are synced.
double copy_run(const std::vector<std::string> &argv, const std::vector<std::string> &sources,
                const std::string &target, const std::string &home, std::string *output,
                double *cpu_ms)
{
    std::error_code ec;
    fs::remove_all(target, ec);
    fs::create_directories(target);
    ::sync();
    warm(sources);
    double cpu0 = children_cpu_ms();
    PtySession s;
    int64_t t0 = bench_now_ns();
    if (!s.start(argv, base_env(home), home))
        return -1;
    int status = s.wait_exit(COPY_TIMEOUT_MS);
    double ms = ms_since(t0);
    *cpu_ms = children_cpu_ms() - cpu0;
    if (output)
        *output = s.output();
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return ms;
}

// True when `target` holds exactly the files of `source_dir`, each of its source's size and
// modification time, and (for the small files) with its bytes.
bool copy_matches(const std::string &source_dir, const std::string &target, std::string &why)
{
    size_t files = 0;
    for (const auto &e : fs::directory_iterator(source_dir)) {
        files++;
        fs::path t = fs::path(target) / e.path().filename();
        std::error_code ec;
        if (fs::file_size(t, ec) != e.file_size()) {
            why = t.string() + " is missing or of another size";
            return false;
        }
        if (fs::last_write_time(t, ec) != e.last_write_time()) {
            why = t.string() + " lost its modification time";
            return false;
        }
        if (e.file_size() <= COPY_MANY_BYTES) {
            std::ifstream a(e.path(), std::ios::binary), b(t, std::ios::binary);
            std::string da((std::istreambuf_iterator<char>(a)), {}),
                db((std::istreambuf_iterator<char>(b)), {});
            if (da != db) {
                why = t.string() + " holds other bytes than its source";
                return false;
            }
        }
    }
    size_t there = static_cast<size_t>(std::distance(fs::directory_iterator(target), {}));
    if (there != files) {
        why = std::to_string(there) + " files in the target, " + std::to_string(files) +
              " in the source (a temporary file left behind?)";
        return false;
    }
    return true;
}

// The time the copy driver measured inside the program ("copy rc=0 12.3 ms"), -1 if none.
double driver_ms(const std::string &out)
{
    size_t at = out.find("copy rc=0 ");
    return at == std::string::npos ? -1 : std::strtod(out.c_str() + at + 10, nullptr);
}

// The rounds of a copy row: one round to warm up, then COPY_REPS timed ones, each side going
// first in turn. Side 0 is MERVO's copy driver, whose copy `matches` checks after every run.
// Fills each side's wall and CPU times and the driver's own times; false, with the reason in
// `res`, when a side failed or MERVO's copy is wrong.
template <class Matches>
bool copy_rounds(int sides, const std::vector<std::string> *argv, const char *const *side_names,
                 const std::vector<std::string> &sources, const std::string &target,
                 const std::string &home, Matches matches, std::vector<double> *wall,
                 std::vector<double> *cpu, std::vector<double> &inner, Result &res)
{
    for (int rep = -1; rep < COPY_REPS; ++rep) {
        for (int turn = 0; turn < sides; ++turn) {
            int side = (turn + rep + sides) % sides;
            std::string out, why;
            double cpu_ms = 0;
            double ms = copy_run(argv[side], sources, target, home, &out, &cpu_ms);
            if (ms < 0) {
                res.ok = false;
                res.notes.push_back(std::string(side_names[side]) + " failed: " + out);
                return false;
            }
            if (side == 0 && !matches(why)) {
                res.ok = false;
                res.notes.push_back(why);
                return false;
            }
            if (rep < 0)
                continue;
            wall[side].push_back(ms);
            cpu[side].push_back(cpu_ms);
            if (side == 0)
                inner.push_back(driver_ms(out));
        }
    }
    return true;
}

// A copy of the big file by the copy driver of `build` beside cp of it, interleaved.
Result copy_row(Bench &b, const char *build)
{
    Result res;
    std::string driver = b.opt.drivers + "/copy_driver_" + build;
    if (::access(driver.c_str(), X_OK) != 0) {
        res.ok = false;
        res.notes.push_back(driver + " is not built");
        return res;
    }
    std::string source = b.fx.big(COPY_BIG_BYTES);
    std::string source_dir = fs::path(source).parent_path().string();
    std::vector<std::string> names = {source};
    std::string target = b.fx.root() + "/copyto";
    // The sides of each round: MERVO, plain cp (the row's peer), and for the notes cp -p,
    // which keeps times and permission bits as MERVO's copies do.
    enum { MERVO, CP, CP_P, SIDES };
    static const char *const SIDE_NAMES[SIDES] = {build, "cp", "cp -p"};
    std::vector<std::string> argv[SIDES] = {{driver, source, target}, {"/bin/cp"},
                                            {"/bin/cp", "-p"}};
    for (int side : {CP, CP_P}) {
        argv[side].insert(argv[side].end(), names.begin(), names.end());
        argv[side].push_back(target);
    }
    const std::string &home = b.fx.home(profile_for(100));
    double load[1] = {-1};
    ::getloadavg(load, 1);
    std::vector<double> wall[SIDES], cpu[SIDES], inner;
    if (!copy_rounds(SIDES, argv, SIDE_NAMES, names, target, home,
                     [&](std::string &why) { return copy_matches(source_dir, target, why); },
                     wall, cpu, inner, res))
        return res;
    std::error_code ec;
    fs::remove_all(target, ec);
    res.mervo = median(wall[MERVO]);
    res.peer = median(wall[CP]);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    double cpu_mine = median(cpu[MERVO]), cpu_cp = median(cpu[CP]), cpu_cp_p = median(cpu[CP_P]);
    double wall_cp_p = median(wall[CP_P]);
    char note[640];
    std::snprintf(note, sizeof note,
                  "timed through the copy driver, the COPY request of the %s build, not "
                  "through keys in the terminal (%.2f ms of it inside the request); sources "
                  "read and the disk synced before each run; CPU time "
                  "%.1f ms against cp's %.1f ms (ratio %.2f); cp -p, which keeps times and "
                  "permission bits too, %.2f ms (ratio %.2f), CPU %.1f ms (ratio %.2f); load "
                  "%.1f at the start",
                  build, median(inner), cpu_mine, cpu_cp, ratio(cpu_mine, cpu_cp), wall_cp_p,
                  ratio(res.mervo, wall_cp_p), cpu_cp_p, ratio(cpu_mine, cpu_cp_p), load[0]);
    res.notes.push_back(note);
    return res;
}

// ---- The tagged copy through the Files menu ----

// The keys that tag every listed file (the Tag menu's Invert, with nothing tagged) and open
// the Files menu's copy of the tagged files, each with a text the screen shows once it took
// effect; the target is drive D:.
const std::vector<std::pair<std::string, std::string>> TAGGED_COPY_KEYS = {
    {"\x1bt", "  Invert  "},                       // Alt+T: the Tag menu
    {"i", ""},                                      // Invert: the menu closes
    {KEY_ESC, "Exit"},                              // the main menu
    {KEY_DOWN + KEY_ENTER, "Copy File(s)"},         // Files
    {KEY_DOWN + KEY_DOWN + KEY_DOWN + KEY_DOWN + KEY_ENTER, "Tagged File(s)"},
    {KEY_DOWN + KEY_ENTER, "Copy to Where:"},       // Tagged File(s)
    {"D:\\", "D:\\"},
};
const std::string COPY_PROMPT = "Copy to Where:";
const std::string COPY_ANNOUNCE = "Copying ";

// True when the output `frame` writes into the first list row (screen row 2) anything but
// the cursor: the list drawn again once the run has untagged every entry. The dialog's box
// lies lower, and the copy's announcements go to the bottom row.
bool frame_redraws_top_row(const std::string &frame)
{
    const std::string row2 = "\x1b[2;";
    for (size_t at = frame.find(row2); at != std::string::npos; at = frame.find(row2, at + 1)) {
        size_t h = frame.find('H', at);
        if (h != std::string::npos && frame.compare(h + 1, CURSOR_SHOWN.size(), CURSOR_SHOWN) != 0)
            return true;
    }
    return false;
}

// Reads the program's output into `screen` as it comes (menus hide the cursor, so no frame
// end is waited for) until `done` holds; false when it does not within `timeout_ms`.
bool wait_screen_any(PtySession &s, TermScreen &screen, size_t *pos,
                     const std::function<bool(const TermScreen &)> &done, int timeout_ms)
{
    int64_t deadline = bench_now_ns() + static_cast<int64_t>(timeout_ms) * 1000000;
    for (;;) {
        screen.feed(s.output().substr(*pos));
        *pos = s.output().size();
        if (done(screen))
            return true;
        int64_t left_ms = (deadline - bench_now_ns()) / 1000000;
        if (left_ms <= 0 || !s.read_some(static_cast<int>(left_ms)))
            return false;
    }
}

// One run of `program` on `source_dir` (drive C:) with `target` as drive D:: the list
// shown, every file tagged and the copy dialog answered (untimed), then the sources read
// and the disk synced as before cp's runs, and Enter timed until the list is drawn again
// untagged. Returns the milliseconds, or -1 with the reason in `why`.
double mervo_tagged_copy(const std::string &program,
                         const std::string &source_dir, const std::vector<std::string> &names,
                         const std::string &target, const std::string &home, long files,
                         std::string &why)
{
    std::error_code ec;
    fs::remove_all(target, ec);
    fs::create_directories(target);
    auto env = base_env(home);
    env.push_back("MERVO_DRIVES=C=" + source_dir + ";D=" + target + ";H=" + home);
    PtySession s;
    if (!s.start({program}, env, source_dir)) {
        why = s.error();
        return -1;
    }
    Shown shown = mervo_show(s, bench_now_ns());
    if (!shown.ok || shown.count != files) {
        why = shown.ok ? "the list shows " + std::to_string(shown.count) + " entries, not " +
                             std::to_string(files)
                       : shown.why;
        return -1;
    }
    TermScreen screen;
    size_t pos = shown.end;
    screen.feed(s.output().substr(0, pos));
    for (const auto &[keys, text] : TAGGED_COPY_KEYS) {
        s.send(keys);
        auto shows = [&text](const TermScreen &t) {
            return text.empty() ? !t.shows("  Invert  ") : t.shows(text);
        };
        if (!wait_screen_any(s, screen, &pos, shows, STEP_TIMEOUT_MS)) {
            why = "the screen never showed \"" + (text.empty() ? "the list" : text) + "\"";
            return -1;
        }
    }
    ::sync();
    warm(names);
    int64_t t0 = bench_now_ns();
    s.send(KEY_ENTER);
    // Done with the first frame that draws the list again, the prompt and the copy's
    // announcements gone.
    int64_t at = -1;
    int64_t deadline = bench_now_ns() + int64_t{COPY_TIMEOUT_MS} * 1000000;
    while (at < 0) {
        int64_t left_ms = (deadline - bench_now_ns()) / 1000000;
        long end = left_ms > 0 ? s.wait_for(CURSOR_SHOWN, pos, static_cast<int>(left_ms)) : -1;
        if (end < 0)
            break;
        int64_t now = bench_now_ns();
        std::string frame = s.output().substr(pos, static_cast<size_t>(end) - pos);
        screen.feed(frame);
        pos = static_cast<size_t>(end);
        if (!screen.shows(COPY_PROMPT) && !screen.shows(COPY_ANNOUNCE) &&
            frame_redraws_top_row(frame))
            at = now;
    }
    if (at < 0) {
        why = "the list was never drawn again; the bottom row: " + screen.row(24);
        return -1;
    }
    if (!copy_matches(source_dir, target, why))
        return -1;
    if (!mervo_leave(s)) {
        why = "the exit keys did not end the program with code 0";
        return -1;
    }
    return static_cast<double>(at - t0) / 1e6;
}

// The Files menu's copy of 2,000 tagged files of 8 KB in the real program of `build`,
// beside cp of the same files into a terminal, interleaved.
Result copy_tagged_row(Bench &b, const char *build, const std::string &program)
{
    Result res;
    if (::access(program.c_str(), X_OK) != 0) {
        res.ok = false;
        res.notes.push_back(program + " is not built");
        return res;
    }
    const std::string &source_dir = b.fx.many(COPY_MANY_FILES, COPY_MANY_BYTES);
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(source_dir))
        names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    std::string target = b.fx.root() + "/copyto";
    enum { MERVO, CP, CP_P, SIDES };
    static const char *const SIDE_NAMES[SIDES] = {"MERVO", "cp", "cp -p"};
    std::vector<std::string> argv[SIDES] = {{}, {"/bin/cp"}, {"/bin/cp", "-p"}};
    for (int side : {CP, CP_P}) {
        argv[side].insert(argv[side].end(), names.begin(), names.end());
        argv[side].push_back(target);
    }
    const std::string &home = b.fx.home(profile_for(COPY_MANY_FILES + 100));
    double load[1] = {-1};
    ::getloadavg(load, 1);
    std::vector<double> wall[SIDES];
    for (int rep = -1; rep < COPY_REPS; ++rep) {
        for (int turn = 0; turn < SIDES; ++turn) {
            int side = (turn + rep + SIDES) % SIDES;
            std::string why;
            double cpu_ms = 0, ms = -1;
            if (side == MERVO)
                ms = mervo_tagged_copy(program, source_dir, names, target, home,
                                       COPY_MANY_FILES, why);
            else
                ms = copy_run(argv[side], names, target, home, &why, &cpu_ms);
            if (ms < 0) {
                res.ok = false;
                res.notes.push_back(std::string(SIDE_NAMES[side]) + " failed: " + why);
                return res;
            }
            if (rep >= 0)
                wall[side].push_back(ms);
        }
    }
    std::error_code ec;
    fs::remove_all(target, ec);
    res.mervo = median(wall[MERVO]);
    res.peer = median(wall[CP]);
    double wall_cp_p = median(wall[CP_P]);
    char note[640];
    std::snprintf(note, sizeof note,
                  "the %s build in the terminal as a user runs it: the list of the 2,000 "
                  "files shown, all tagged (Alt+T, Invert), the Files menu's Copy of the "
                  "tagged files to drive D:, timed from Enter on the target until the list "
                  "is drawn again untagged; cp is timed from its start to its end in the "
                  "same terminal size; sources read and the disk synced before each run; "
                  "cp -p, which keeps times and permission bits too, %.2f ms (ratio %.2f); "
                  "load %.1f at the start",
                  build, wall_cp_p, wall_cp_p > 0 ? res.mervo / wall_cp_p : 0.0, load[0]);
    res.notes.push_back(note);
    return res;
}

// ---- The whole-tree copy ----

// A tree of 2,000 files of 4 KB in 200 directories (20 of 10 subdirectories each, every
// one with 10 files), made once; the host paths of its files into `files`.
std::string copytree_source(Bench &b, std::vector<std::string> &files)
{
    std::string top = b.fx.root() + "/copytree-src";
    bool made = fs::exists(top);
    std::vector<char> data(4096);
    for (int d = 0; d < 200; ++d) {
        std::string dir = top + "/top" + std::to_string(d / 10) + "/sub" + std::to_string(d % 10);
        if (!made)
            fs::create_directories(dir);
        for (int f = 0; f < 10; ++f) {
            std::string path = dir + "/file" + std::to_string(f) + ".dat";
            files.push_back(path);
            if (made)
                continue;
            for (size_t k = 0; k < data.size(); k++)
                data[k] = static_cast<char>('a' + (d + f + k) % 26);
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, data.data(), data.size()) != 4096) {
                std::perror(path.c_str());
                std::exit(2);
            }
            ::close(fd);
        }
    }
    return top;
}

// True when the tree at `copy` holds every directory and file of `source` with its size
// and modification time, and nothing else.
bool copytree_matches(const std::string &source, const std::string &copy, std::string &why)
{
    size_t count = 0;
    for (const auto &e : fs::recursive_directory_iterator(source)) {
        ++count;
        fs::path t = fs::path(copy) / fs::relative(e.path(), source);
        std::error_code ec;
        if (e.is_directory() != fs::is_directory(t, ec) ||
            (!e.is_directory() && fs::file_size(t, ec) != e.file_size()) ||
            fs::last_write_time(t, ec) != e.last_write_time()) {
            why = t.string() + " is missing, of another size or of another time";
            return false;
        }
    }
    size_t there = static_cast<size_t>(
        std::distance(fs::recursive_directory_iterator(copy), fs::recursive_directory_iterator()));
    if (there != count) {
        why = std::to_string(there) + " entries in the copy, " + std::to_string(count) +
              " in the source";
        return false;
    }
    return true;
}

// The copy dialog's whole-tree copy (through the copy driver of the HPFS build) beside
// cp -a of the same tree, interleaved; each into a new directory.
Result row_copytree(Bench &b)
{
    Result res;
    std::string driver = b.opt.drivers + "/copy_driver_hpfs";
    if (::access(driver.c_str(), X_OK) != 0) {
        res.ok = false;
        res.notes.push_back(driver + " is not built");
        return res;
    }
    std::vector<std::string> files;
    std::string source = copytree_source(b, files);
    std::string target = b.fx.root() + "/copytree-to";
    std::string made = target + "/tree";
    enum { MERVO, CP, SIDES };
    std::vector<std::string> argv[SIDES] = {{driver, "--tree", source, made},
                                            {"/bin/cp", "-a", source, made}};
    const std::string &home = b.fx.home(profile_for(100));
    std::vector<double> wall[SIDES], cpu[SIDES], inner;
    static const char *const SIDE_NAMES[SIDES] = {"mervo", "cp -a"};
    if (!copy_rounds(SIDES, argv, SIDE_NAMES, files, target, home,
                     [&](std::string &why) { return copytree_matches(source, made, why); },
                     wall, cpu, inner, res))
        return res;
    std::error_code ec;
    fs::remove_all(target, ec);
    res.mervo = median(wall[MERVO]);
    res.peer = median(wall[CP]);
    char note[320];
    std::snprintf(note, sizeof note,
                  "timed through the copy driver's whole-tree copy (the copy dialog's, HPFS "
                  "build; %.2f ms of it inside the copy), beside cp -a; CPU %.1f ms against "
                  "%.1f ms; sources read and the disk synced before each run",
                  median(inner), median(cpu[MERVO]), median(cpu[CP]));
    res.notes.push_back(note);
    return res;
}

Result row_copy_hpfs(Bench &b) { return copy_row(b, "hpfs"); }
Result row_copy_fat(Bench &b) { return copy_row(b, "fat"); }
Result row_copy_many_hpfs(Bench &b) { return copy_tagged_row(b, "HPFS", b.opt.program); }
Result row_copy_many_fat(Bench &b) { return copy_tagged_row(b, "FAT", b.opt.fat_program); }

// The table. A subsystem that is built adds its function here; null prints "not built".
const BenchRow ROWS[] = {
    {"start", "start and show a directory of 2,500 files", "ls -l", Unit::MS,
     Goal::RATIO_AT_MOST, 0.5, "<= 0.5", row_start_2500},
    {"show32k", "show a directory of 32,000 files", "ls -l", Unit::MS, Goal::RATIO_AT_MOST,
     0.5, "<= 0.5", row_show_32000},
    {"show100k", "show a directory of 100,000 files", "ls -l", Unit::MS, Goal::RATIO_AT_MOST,
     0.5, "<= 0.5", row_show_100000},
    {"list1m", "list a directory of 1,000,000 files", "ls -l", Unit::MS, Goal::RATIO_AT_MOST,
     0.5, "<= 0.5", row_list_million},
    {"slowmount", "show 2,500 files on a slow FUSE mount", "ls -l", Unit::MS,
     Goal::RATIO_AT_MOST, 0.5, "<= 0.5", row_slow_mount},
    {"peak2500", "peak memory showing 2,500 files", "nnn", Unit::MIB, Goal::PEER_PLUS, 1.0,
     "<= nnn+1 MiB", row_peak_2500},
    {"peak32k", "peak memory showing 32,000 files", "nnn", Unit::MIB, Goal::PEER_PLUS, 1.0,
     "<= nnn+1 MiB", row_peak_32000},
    {"peak100k", "peak memory showing 100,000 files", "nnn", Unit::MIB, Goal::PEER_PLUS, 1.0,
     "<= nnn+1 MiB", row_peak_100000},
    {"show32kutf8", "show 32,000 files with UTF-8 names (half CJK)", "ls -l", Unit::MS,
     Goal::RATIO_AT_MOST, 0.55, "<= 0.55", row_show_32000_utf8},
    {"resort", "re-sort of the 2,500 entries", "none", Unit::MS, Goal::BELOW, 16.0,
     "< 16 ms", row_resort_2500},
    {"tree", "tree scan of 20,000 directories", "find DIR -type d", Unit::MS,
     Goal::RATIO_AT_MOST, 1.1, "<= 1.1", row_tree},
    {"find", "pattern find across 20,020 directories", "find DIR -iname PAT", Unit::MS,
     Goal::RATIO_AT_MOST, 1.1, "<= 1.1", row_find},
    {"zip", "list a ZIP of 2,500 members", "unzip -l", Unit::MS, Goal::RATIO_AT_MOST, 0.5,
     "<= 0.5", row_zip},
    {"zipstub", "list a ZIP of 2,500 members behind a 64 KiB stub", "unzip -l", Unit::MS,
     Goal::RATIO_AT_MOST, 0.5, "<= 0.5", row_zip_stub},
    {"lzh", "list an LZH of 500 members", "lhasa l", Unit::MS, Goal::RATIO_AT_MOST, 1.0,
     "<= 1.0", row_lzh},
    {"arc", "list an ARC of 500 members", "nomarch -l", Unit::MS, Goal::RATIO_AT_MOST, 1.0,
     "<= 1.0", row_arc},
    {"copyhpfs", "copy 1 GiB, HPFS build", "cp", Unit::MS, Goal::RATIO_AT_MOST, 1.05,
     "<= 1.05", row_copy_hpfs},
    {"copyfat", "copy 1 GiB, FAT build", "cp", Unit::MS, Goal::RATIO_AT_MOST, 1.3, "<= 1.3",
     row_copy_fat},
    {"copymany", "copy 2,000 files of 8 KB (tagged), HPFS", "cp", Unit::MS,
     Goal::RATIO_AT_MOST, 1.2, "<= 1.2", row_copy_many_hpfs},
    {"copymanyfat", "copy 2,000 files of 8 KB (tagged), FAT", "cp", Unit::MS,
     Goal::RATIO_AT_MOST, 1.2, "<= 1.2", row_copy_many_fat},
    {"copytree", "copy a tree of 2,000 files in 200 directories", "cp -a", Unit::MS,
     Goal::RATIO_AT_MOST, 1.2, "<= 1.2", row_copytree},
    {"cursor", "bytes written for one cursor move", "full repaint", Unit::BYTES, Goal::BELOW,
     200, "< 200 bytes", row_cursor_bytes},
    {"memory", "resident memory showing 2,500 entries", "published", Unit::MIB, Goal::BELOW,
     4.0, "< 4 MiB", row_memory_2500},
    {"idle", "wake-ups per second while idle", "0", Unit::PER_S, Goal::AT_MOST, 1.0, "<= 1",
     row_idle_wakeups},
};

std::string format(double v, Unit u)
{
    char buf[64];
    switch (u) {
    case Unit::MS: std::snprintf(buf, sizeof buf, "%.2f ms", v); break;
    case Unit::BYTES: std::snprintf(buf, sizeof buf, "%.0f B", v); break;
    case Unit::MIB: std::snprintf(buf, sizeof buf, "%.2f MiB", v); break;
    case Unit::PER_S: std::snprintf(buf, sizeof buf, "%.1f /s", v); break;
    }
    return buf;
}

bool wanted(const Options &o, const char *key)
{
    return o.only.empty() || std::find(o.only.begin(), o.only.end(), key) != o.only.end();
}

// The first three fields of /proc/loadavg, "?" when it cannot be read.
std::string load_average()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen))
        return "?";
    return one + " " + five + " " + fifteen;
}

int usage()
{
    std::fprintf(stderr, "usage: mervo_compare --program PATH [--fat-program PATH] "
                         "[--drivers DIR] [--keep] [--tree-dirs N] [--fuse-delay-us N] "
                         "[--only ROW]...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--program" && i + 1 < argc)
            opt.program = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            opt.only.push_back(argv[++i]);
        else if (a == "--fat-program" && i + 1 < argc)
            opt.fat_program = argv[++i];
        else if (a == "--drivers" && i + 1 < argc)
            opt.drivers = argv[++i];
        else if (a == "--keep")
            opt.keep = true;
        else if (a == "--tree-dirs" && i + 1 < argc && std::atoi(argv[i + 1]) > 0)
            opt.tree_dirs = std::atoi(argv[++i]);
        else if (a == "--fuse-delay-us" && i + 1 < argc && std::atoi(argv[i + 1]) >= 0)
            opt.fuse_delay_us = std::atoi(argv[++i]);
        else
            return usage();
    }
    if (opt.program.empty())
        return usage();
    opt.program = fs::absolute(opt.program).string();
    if (opt.fat_program.empty())
        opt.fat_program = (fs::path(opt.program).parent_path() / "mervo").string();
    opt.fat_program = fs::absolute(opt.fat_program).string();
    if (opt.drivers.empty())
        opt.drivers = (fs::path(opt.program).parent_path() / "bench").string();
    opt.drivers = fs::absolute(opt.drivers).string();
    char tmpl[] = "/tmp/mervo-compare-XXXXXX";
    if (!::mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 2;
    }
    opt.work_dir = tmpl;
    // A child that ends while the harness writes to it must not end the harness.
    ::signal(SIGPIPE, SIG_IGN);

    Bench b{opt, Fixtures(opt.work_dir), {}};
    std::string load_start = load_average();
    std::printf("Load average (1, 5 and 15 minutes) at the start: %s\n\n", load_start.c_str());
    std::printf("%-42s %12s %12s %-14s %7s  %-12s %s\n", "Work", "MERVO", "Peer", "(peer)",
                "Ratio", "Goal", "Met");
    std::vector<std::string> notes;
    bool all_met = true;
    for (const auto &row : ROWS) {
        if (!wanted(opt, row.key))
            continue;
        if (!row.run) {
            std::printf("%-42s %12s %12s %-14s %7s  %-12s %s\n", row.work, "not built", "",
                        row.peer, "", row.goal_text, "");
            std::fflush(stdout);
            continue;
        }
        Result r = row.run(b);
        std::string work = r.work.empty() ? row.work : r.work;
        for (const auto &n : r.notes)
            notes.push_back(work + ": " + n);
        if (r.skipped) {
            std::printf("%-42s %12s %12s %-14s %7s  %-12s %s\n", work.c_str(), "skipped", "",
                        row.peer, "", row.goal_text, "-");
            std::fflush(stdout);
            continue;
        }
        std::string mine = r.ok ? format(r.mervo, row.unit) : "failed";
        std::string peer = !r.peer_text.empty() ? "" : r.peer >= 0 ? format(r.peer, row.unit) : "";
        std::string peer_name = !r.peer_text.empty() ? r.peer_text : row.peer;
        std::string ratio;
        bool met = false;
        if (r.ok && r.peer > 0) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.2f", r.mervo / r.peer);
            ratio = buf;
        }
        if (r.ok) {
            switch (row.goal) {
            case Goal::RATIO_AT_MOST: met = r.peer > 0 && r.mervo / r.peer <= row.goal_value; break;
            case Goal::BELOW: met = r.mervo < row.goal_value; break;
            case Goal::AT_MOST: met = r.mervo <= row.goal_value; break;
            case Goal::PEER_PLUS: met = r.peer > 0 && r.mervo <= r.peer + row.goal_value; break;
            case Goal::NONE: met = true; break;
            }
        }
        all_met = all_met && met;
        std::printf("%-42s %12s %12s %-14s %7s  %-12s %s\n", work.c_str(), mine.c_str(),
                    peer.c_str(), peer_name.c_str(), ratio.c_str(), row.goal_text,
                    met ? "yes" : "NO");
        // The further peers, each with its ratio and its own goal where it has one.
        for (const auto &line : r.more) {
            std::string value = line.value >= 0 ? format(line.value, row.unit) : "none";
            std::string line_ratio;
            if (r.ok && line.value > 0) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "%.2f", r.mervo / line.value);
                line_ratio = buf;
            }
            bool line_met = r.ok && line.value > 0;
            if (line.goal == Goal::RATIO_AT_MOST)
                line_met = line_met && r.mervo / line.value <= line.goal_value;
            else if (line.goal == Goal::PEER_PLUS)
                line_met = line_met && r.mervo <= line.value + line.goal_value;
            if (line.goal != Goal::NONE)
                all_met = all_met && line_met;
            std::printf("%-42s %12s %12s %-14s %7s  %-12s %s\n", "", "", value.c_str(),
                        line.name.c_str(), line_ratio.c_str(), line.goal_text.c_str(),
                        line.goal == Goal::NONE ? "" : line_met ? "yes" : "NO");
        }
        std::fflush(stdout);
    }
    if (!notes.empty()) {
        std::printf("\nNotes:\n");
        for (const auto &n : notes)
            std::printf("- %s\n", n.c_str());
    }
    std::printf("\nMedians of %d (%d for the large and slow rows) interleaved runs; %s.\n", REPS,
                REPS_LARGE, opt.program.c_str());
    std::printf("Load average (1, 5 and 15 minutes): %s at the start, %s at the end.\n",
                load_start.c_str(), load_average().c_str());
    if (!opt.keep) {
        b.fx.remove_extra();
        fs::remove_all(opt.work_dir);
    } else {
        std::printf("Fixtures kept in %s\n", opt.work_dir.c_str());
        for (const auto &dir : b.fx.extra())
            std::printf("Fixtures kept in %s\n", dir.c_str());
    }
    return all_met ? 0 : 1;
}
