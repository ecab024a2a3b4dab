// The pseudo-terminal runner: forkpty, a poll-bounded reader and a screen model that
// follows cursor positioning, text, line feeds and the clearing sequences.
#include "support/pty_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

namespace {

int64_t now_ms()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The numeric parameters of a CSI sequence ("12;5"); missing ones are 0.
std::vector<int> numbers(const std::string &params)
{
    std::vector<int> out(1, 0);
    for (char c : params) {
        if (c == ';')
            out.push_back(0);
        else if (c >= '0' && c <= '9' && out.back() < 10000)
            out.back() = out.back() * 10 + (c - '0');
    }
    return out;
}

} // namespace

PtyRun::~PtyRun()
{
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0)
        close(master_);
}

bool PtyRun::start(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                   int rows, int cols)
{
    rows_ = rows;
    cols_ = cols;
    cells_.assign(static_cast<size_t>(rows), std::string(static_cast<size_t>(cols), ' '));
    // Everything the child needs is built before the fork.
    std::vector<char *> args, envp;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0)
        return false;
    if (pid == 0) {
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;
    master_ = master;
    return true;
}

void PtyRun::send(const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

bool PtyRun::pump(int ms)
{
    if (master_ < 0)
        return false;
    pollfd p = {master_, POLLIN, 0};
    int r = poll(&p, 1, ms < 0 ? 0 : ms);
    if (r <= 0)
        return r == 0;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0)
        return false;   // EIO: every holder of the terminal has closed it
    feed(std::string(buf, static_cast<size_t>(n)));
    return true;
}

bool PtyRun::wait_for(const std::string &text, int limit_ms, bool any_case)
{
    int64_t deadline = now_ms() + limit_ms;
    for (;;) {
        if (shows(text, any_case))
            return true;
        int64_t left = deadline - now_ms();
        if (left <= 0 || !pump(static_cast<int>(left)))
            return shows(text, any_case);
    }
}

int PtyRun::finish(int limit_ms)
{
    if (pid_ <= 0)
        return -1;
    int64_t deadline = now_ms() + limit_ms;
    bool closed = false;
    while (!closed) {
        int64_t left = deadline - now_ms();
        if (left <= 0)
            break;
        closed = !pump(static_cast<int>(left));
    }
    int status = 0;
    if (!closed)
        kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (!closed)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string PtyRun::screen() const
{
    std::string s;
    for (const std::string &row : cells_)
        s += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
    return s;
}

bool PtyRun::shows(const std::string &text, bool any_case) const
{
    auto same = [any_case](char a, char b) {
        return any_case ? std::toupper(static_cast<unsigned char>(a)) ==
                              std::toupper(static_cast<unsigned char>(b))
                        : a == b;
    };
    for (const std::string &row : cells_)
        if (std::search(row.begin(), row.end(), text.begin(), text.end(), same) != row.end())
            return true;
    return false;
}

void PtyRun::feed(const std::string &bytes)
{
    raw_ += bytes;
    std::string in = pending_ + bytes;
    pending_.clear();
    auto clear = [this] {
        for (std::string &row : cells_)
            row.assign(static_cast<size_t>(cols_), ' ');
        row_ = col_ = 0;
    };
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == 0x1b) {
            if (i + 1 >= in.size()) {
                pending_ = in.substr(i);
                return;
            }
            char kind = in[i + 1];
            if (kind == '[') {
                size_t j = i + 2;
                while (j < in.size() && (in[j] < 0x40 || in[j] > 0x7e))
                    ++j;
                if (j >= in.size()) {
                    pending_ = in.substr(i);
                    return;
                }
                std::string params = in.substr(i + 2, j - i - 2);
                std::vector<int> n = numbers(params);
                char final = in[j];
                bool priv = !params.empty() && params[0] == '?';
                if ((final == 'H' || final == 'f') && !priv) {
                    row_ = std::clamp((n[0] ? n[0] : 1) - 1, 0, rows_ - 1);
                    col_ = std::clamp((n.size() > 1 && n[1] ? n[1] : 1) - 1, 0, cols_ - 1);
                } else if ((final == 'h' || final == 'l') && priv && n[0] == 1049) {
                    clear();
                } else if (final == 'J' && n[0] == 2) {
                    clear();
                } else if (final == 'K' && n[0] == 0) {
                    cells_[static_cast<size_t>(row_)].replace(
                        static_cast<size_t>(col_), static_cast<size_t>(cols_ - col_),
                        static_cast<size_t>(cols_ - col_), ' ');
                } else if (final == 'C' && !priv) {
                    col_ = std::min(col_ + (n[0] ? n[0] : 1), cols_ - 1);
                }
                i = j + 1;
            } else if (kind == ']' || kind == 'P' || kind == '_') {
                // A string up to BEL or ST.
                size_t j = i + 2;
                while (j < in.size() && in[j] != '\a' &&
                       !(in[j] == 0x1b && j + 1 < in.size() && in[j + 1] == '\\'))
                    ++j;
                if (j >= in.size() || (in[j] == 0x1b && j + 1 >= in.size())) {
                    pending_ = in.substr(i);
                    return;
                }
                i = j + (in[j] == '\a' ? 1 : 2);
            } else if (kind == '(' || kind == ')' || kind == '#' || kind == '%') {
                if (i + 2 >= in.size()) {
                    pending_ = in.substr(i);
                    return;
                }
                i += 3;
            } else {
                i += 2;
            }
            continue;
        }
        if (c == '\r') {
            col_ = 0;
        } else if (c == '\n') {
            if (row_ + 1 < rows_) {
                ++row_;
            } else {
                cells_.erase(cells_.begin());
                cells_.emplace_back(static_cast<size_t>(cols_), ' ');
            }
        } else if (c == '\b') {
            col_ = col_ > 0 ? col_ - 1 : 0;
        } else if (c >= 0x20 && c != 0x7f && (c < 0x80 || c >= 0xC0)) {
            // A character of UTF-8 takes one cell; only ASCII is kept as it is.
            if (col_ < cols_)
                cells_[static_cast<size_t>(row_)][static_cast<size_t>(col_++)] =
                    c < 0x80 ? static_cast<char>(c) : '#';
        }
        ++i;
    }
}
