// Sessions on POSIX: the host's windows read from the environment, and the program started
// detached (a new session, no terminal, stdio on /dev/null) by a double fork, so it is never
// waited for and never left a zombie. A pipe closed by a successful exec tells whether the
// program could be started, so a failure is reported instead of dying unseen.
#include "platform/session.h"

#include "platform/dos.h"
#include "platform/seams.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string env_text(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

// True when `command` names an executable file, by its path or along PATH.
bool on_path(const std::string &command)
{
    if (command.empty())
        return false;
    if (command.find('/') != std::string::npos)
        return access(command.c_str(), X_OK) == 0;
    std::string path = env_text("PATH");
    size_t from = 0;
    for (;;) {
        size_t colon = path.find(':', from);
        std::string dir = path.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + command;
        struct stat st{};
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string::npos)
            return false;
        from = colon + 1;
    }
}

SessionHost read_host()
{
    SessionHost host;
    host.tmux = !env_text("TMUX").empty();
    host.graphical = !env_text("DISPLAY").empty() || !env_text("WAYLAND_DISPLAY").empty();
    std::string terminal = env_text("TERMINAL");
    if (!on_path(terminal))
        terminal = on_path("x-terminal-emulator") ? "x-terminal-emulator" : "";
    host.terminal = terminal;
    host.comspec = env_text("COMSPEC");
    if (host.comspec.empty())
        host.comspec = env_text("SHELL");
    if (host.comspec.empty())
        host.comspec = "/bin/sh";
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd))
        host.cwd = cwd;
    return host;
}

// Starts argv detached. Returns 0 once the program's exec succeeded, else its errno.
int spawn_detached(const std::vector<std::string> &words)
{
    if (words.empty() || words[0].empty())
        return EINVAL;
    std::vector<char *> argv;
    for (const std::string &w : words)
        argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return errno;
    pid_t middle = fork();
    if (middle < 0) {
        int err = errno;
        close(report[0]);
        close(report[1]);
        return err;
    }
    if (middle == 0) {
        close(report[0]);
        setsid();
        pid_t pid = fork();
        if (pid != 0)
            _exit(pid < 0 ? 1 : 0);
        // The program gets default signal handling and an empty mask, and no terminal.
        struct sigaction dfl{};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        for (int sig = 1; sig < NSIG; ++sig)
            sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            if (null > 2)
                close(null);
        }
        execvp(argv[0], argv.data());
        int err = errno;
        ssize_t ignored = write(report[1], &err, sizeof err);
        static_cast<void>(ignored); // The child ends either way; the parent then hears nothing.
        _exit(127);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    do {
        n = read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof err))
        return err != 0 ? err : ENOEXEC;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return EAGAIN;
    return 0;
}

} // namespace

int dos_start_session(const SessionRequest &request)
{
    if (int rc = 0; seam_start_session(request, &rc))
        return rc;
    const SessionRequest &r = request;
    std::string program_host;
    if (r.found) {
        if (dos_host_path(r.program.c_str(), program_host) != 0)
            return ENOENT;
    } else {
        program_host = r.program;
    }
    return spawn_detached(session_plan(r, program_host, read_host()).argv);
}
