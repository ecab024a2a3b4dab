// The pseudo-terminal driver of the benchmark harness and the fault tests.
#include "support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// The device-attributes request and the answer of an xterm (VT220 with colour); the
// program asks it behind its keyboard-protocol query, which xterm leaves unanswered.
constexpr char DA_QUERY[] = "\x1b[c";
constexpr char DA_ANSWER[] = "\x1b[?62;22c";

// Rounds up, so 1 ns left still gives 1 ms and 0 means that the deadline has passed; the wait
// loops rely on that to stop.
int remaining_ms(int64_t deadline_ns)
{
    int64_t left = deadline_ns - bench_now_ns();
    return left <= 0 ? 0 : static_cast<int>((left + 999999) / 1000000);
}

} // namespace

// The monotonic clock keeps deadlines right when the system time is changed.
int64_t bench_now_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

long proc_status_field(pid_t pid, const char *field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The colon makes the whole field name match, not just the start of a longer one. strtol then
    // skips the blanks before the number and stops at a unit such as kB.
    std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
    return -1;
}

// The program is waited for after the kill so that no zombie stays behind. One already reaped is
// left alone, because its pid may belong to another process by now.
PtySession::~PtySession()
{
    if (running()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        ::close(master_);
}

bool PtySession::start(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                       const std::string &cwd, int rows, int cols)
{
    // Built before the fork, so the child has only to change directory and exec. The pointers lead
    // into argv and env, which outlive their use here.
    std::vector<char *> av = exec_strings(argv), ev = exec_strings(env);

    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    termios tio{};
    cfmakeraw(&tio);
    // A terminal in its usual cooked state: the program sets raw mode itself.
    tio.c_iflag = ICRNL | IXON | IUTF8;
    tio.c_oflag = OPOST | ONLCR;
    tio.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
    tio.c_cflag = CS8 | CREAD;
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    // Control characters by their codes: 3 is Ctrl+C, 28 Ctrl+\, 21 Ctrl+U, 4 Ctrl+D and 26
    // Ctrl+Z; 127 is DEL.
    tio.c_cc[VINTR] = 3;
    tio.c_cc[VQUIT] = 28;
    tio.c_cc[VERASE] = 127;
    tio.c_cc[VKILL] = 21;
    tio.c_cc[VEOF] = 4;
    tio.c_cc[VSUSP] = 26;
    tio.c_cc[VMIN] = 1;

    // forkpty also makes the slave side the child's controlling terminal and its standard input,
    // output and error.
    pid_t pid = ::forkpty(&master_, nullptr, &tio, &ws);
    if (pid < 0) {
        error_ = std::string("forkpty: ") + std::strerror(errno);
        return false;
    }
    // A failed chdir or exec in the child does not make start return false: it shows later as exit
    // code 126 or 127.
    if (pid == 0) {
        if (::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        ::execve(av[0], av.data(), ev.data());
        ::_exit(127);
    }
    pid_ = pid;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

void PtySession::answer_queries(size_t from)
{
    size_t start = answered_to_ > from ? answered_to_ : from;
    size_t look = start >= sizeof DA_QUERY ? start - (sizeof DA_QUERY - 1) : 0;
    size_t at;
    while ((at = out_.find(DA_QUERY, look)) != std::string::npos) {
        send(DA_ANSWER);
        look = at + sizeof DA_QUERY - 1;
    }
    answered_to_ = out_.size();
}

// True means the terminal may still give output, even when nothing came in time; callers must keep
// their own deadline.
bool PtySession::read_once(int timeout_ms)
{
    if (eof_ || master_ < 0)
        return false;
    pollfd p = {master_, POLLIN, 0};
    int r = ::poll(&p, 1, timeout_ms);
    // A poll cut short by a signal is not the end of the output, so the caller may try again.
    if (r < 0)
        return errno == EINTR;
    if (r == 0)
        return true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            size_t before = out_.size();
            out_.append(buf, static_cast<size_t>(n));
            answer_queries(before);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The master is non-blocking, so EAGAIN means that everything available for now has been
        // read.
        if (n < 0 && errno == EAGAIN)
            return true;
        // EIO: every slave side is closed, the program has ended.
        eof_ = true;
        return false;
    }
}

long PtySession::wait_for(const std::string &text, size_t from, int timeout_ms)
{
    size_t end = 0;
    return wait_for_any({text}, from, timeout_ms, &end) == 0 ? static_cast<long>(end) : -1;
}

int PtySession::wait_for_any(const std::vector<std::string> &texts, size_t from, int timeout_ms,
                             size_t *end)
{
    // One deadline covers the whole wait, however many reads it takes.
    int64_t deadline = bench_now_ns() + static_cast<int64_t>(timeout_ms) * 1000000;
    for (;;) {
        size_t best = std::string::npos;
        int which = -1;
        for (size_t i = 0; i < texts.size(); ++i) {
            size_t at = out_.find(texts[i], from);
            // The earliest place in the output wins, not the order of the texts: for {"b", "a"}
            // and output "xab" the result is 1 with *end at 2. On a tie the text listed first
            // stays.
            if (at != std::string::npos && (best == std::string::npos || at < best)) {
                best = at;
                which = static_cast<int>(i);
            }
        }
        if (which >= 0) {
            *end = best + texts[static_cast<size_t>(which)].size();
            return which;
        }
        int left = remaining_ms(deadline);
        if (left == 0 || !read_once(left))
            return -1;
    }
}

void PtySession::drain(int ms)
{
    int64_t deadline = bench_now_ns() + static_cast<int64_t>(ms) * 1000000;
    int left;
    while ((left = remaining_ms(deadline)) > 0)
        if (!read_once(left)) {
            // Output has ended: nothing more to read, only the time to let pass.
            timespec ts{left / 1000, (left % 1000) * 1000000L};
            nanosleep(&ts, nullptr);
            return;
        }
}

// A write may take only part of the bytes, so the loop goes on from where the last one stopped.
void PtySession::send(const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size() && master_ >= 0) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // The terminal's input queue is full: wait up to 100 ms for room, then try again.
            pollfd p = {master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else if (!(n < 0 && errno == EINTR)) {
            return;
        }
    }
}

// Output is read while waiting, since a program blocked on a full terminal would never end. A
// timeout leaves the program running, and once it is reaped later calls return the stored status.
int PtySession::wait_exit(int timeout_ms)
{
    int64_t deadline = bench_now_ns() + static_cast<int64_t>(timeout_ms) * 1000000;
    while (!reaped_) {
        rusage ru{};
        // wait4 rather than waitpid, because it also hands over the resource usage that max_rss_kb
        // reports.
        pid_t r = ::wait4(pid_, &status_, WNOHANG, &ru);
        if (r == pid_) {
            reaped_ = true;
            max_rss_kb_ = ru.ru_maxrss;
            break;
        }
        int left = remaining_ms(deadline);
        if (left == 0)
            return -1;
        // Until the output ends, poll wakes on it; afterwards wait in short steps.
        if (!read_once(left < 5 ? left : 5)) {
            timespec ts{0, 200000};
            nanosleep(&ts, nullptr);
        }
    }
    // The program may have left output behind when it ended. read_once(0) is also true when
    // nothing came, so the poll decides whether to go on.
    while (read_once(0) && !eof_) {
        pollfd p = {master_, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            break;
    }
    return status_;
}

void PtySession::signal(int sig)
{
    // Without this check a pid of -1 would make kill signal every process the user may reach.
    if (running())
        ::kill(pid_, sig);
}

void PtySession::close_terminal()
{
    if (master_ >= 0)
        ::close(master_);
    // With -1 here, send and read_once do nothing more and the destructor does not close the
    // descriptor again.
    master_ = -1;
    eof_ = true;
}

// The pointers hold only while the given strings live unchanged. The const_cast suits execve's
// signature, which takes char pointers but does not write through them.
std::vector<char *> exec_strings(const std::vector<std::string> &strings)
{
    std::vector<char *> out;
    for (const std::string &s : strings)
        out.push_back(const_cast<char *>(s.c_str()));
    out.push_back(nullptr);
    return out;
}
