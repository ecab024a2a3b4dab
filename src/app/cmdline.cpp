// The command line: options take effect as they are met; file specifications are
// appended to the SpecList and the first one settles the starting drive and directory.
#include "app/cmdline.h"

#include "app/start.h"
#include "base/path.h"
#include "filelist/entry.h"
#include "filelist/scan.h"
#include "platform/dos.h"
#include "tree/tree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// An argument that starts with "/" is a host path when it holds a second "/" or names an
// existing host file or directory; otherwise it is an option as on the original system.
static bool is_host_path(const char *arg, std::string &internal, bool &under_drive)
{
    bool second_slash = std::strchr(arg + 1, '/') != nullptr;
    under_drive = dos_internal_path(arg, internal) == 0;
    if (second_slash)
        return true;
    // Outside every drive the host itself says whether the name exists.
    if (!under_drive)
        return dos_host_exists(arg);
    uint16_t attr = 0;
    if (dos_q_file_mode(internal.c_str(), &attr) != 0)
        return false;
    // Drive paths resolve without regard to case, but a host name must exist exactly as
    // typed: /Help stays an option beside a directory /help.
    std::string host;
    if (dos_host_path(internal.c_str(), host) != 0)
        return false;
    size_t cut = host.find_last_of('/');
    return host.compare(cut == std::string::npos ? 0 : cut + 1, std::string::npos, arg + 1) == 0;
}

ArgInfo cmdline_classify(const char *arg)
{
    ArgInfo info{ARG_SPEC, 0, ""};
    // A setting may carry a host path as its value (/*VGAMODE=/usr/share/...): it is
    // never taken for a file specification.
    if ((arg[0] == '/' || arg[0] == '-') && arg[1] == '*') {
        info.kind = ARG_SETTING;
        return info;
    }
    if (arg[0] == '/') {
        std::string internal;
        bool under_drive = false;
        if (is_host_path(arg, internal, under_drive)) {
            info.kind = under_drive ? ARG_SPEC : ARG_BAD_HOST_PATH;
            info.spec = internal;
            return info;
        }
    }
    if (arg[0] == '/' || arg[0] == '-') {
        if (std::strcmp(arg, "--help") == 0) {
            info.kind = ARG_OPTION;
            info.letter = 'H';
            return info;
        }
        if (std::strcmp(arg, "--version") == 0) {
            info.kind = ARG_OPTION;
            info.letter = 'L';
            return info;
        }
        char c = arg[1];
        info.kind = ARG_OPTION;
        info.letter = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        return info;
    }
    info.spec = arg;
    return info;
}

// Once the first specification has moved the process to its directory, the patterns kept
// relative to the old current directory are made absolute, and those of the new current
// directory bare, so that every specification still names what it named when it was met.
static void rebase_specs(const char *cur)
{
    for (SpecNode *node = entry_store.spec_head; node && node->pattern; node = node->next) {
        if (!node->dir)
            continue;
        bool bare = !std::strchr(node->pattern, '\\') && !std::strchr(node->pattern, ':');
        char pattern[PATH_BUF];
        if (std::strcmp(node->dir, cur) == 0) {
            if (bare)
                continue;
            copy_bounded(sizeof pattern, name_of(node->pattern), pattern);
        } else {
            if (!bare || path_join(node->dir, node->pattern, pattern) != 0)
                continue;
        }
        if (char *copy = entry_copy_text(pattern)) {
            std::free(node->pattern);
            node->pattern = copy;
        }
    }
}

CmdlineState cmdline;

void cmdline_reset_state()
{
    cmdline = CmdlineState{};
}

// take_cd_file's answer when --cd-file names no file.
constexpr int CD_FILE_MISSING = -1;

// --cd-file FILE and --cd-file=FILE. Returns the arguments taken (1 or 2), 0 when `arg` is
// another argument, CD_FILE_MISSING when the file is missing.
static int take_cd_file(const char *arg, const char *next)
{
    static constexpr char NAME[] = "--cd-file";
    constexpr size_t LEN = sizeof NAME - 1;
    if (std::strncmp(arg, NAME, LEN) != 0)
        return 0;
    if (arg[LEN] == '=') {
        cmdline.cmdline_cd_file = arg + LEN + 1;
        return cmdline.cmdline_cd_file.empty() ? CD_FILE_MISSING : 1;
    }
    if (arg[LEN] != '\0')
        return 0;
    if (!next || !*next)
        return CD_FILE_MISSING;
    cmdline.cmdline_cd_file = next;
    return 2;
}

int cmdline_process(int argc, char **argv)
{
    // The first specification is checked when it is met but settles the drive and
    // directory only after the last argument, so that relative specifications after it
    // count from the directory the program was started in.
    std::string first;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (!arg)
            continue;
        int taken = take_cd_file(arg, i + 1 < argc ? argv[i + 1] : nullptr);
        if (taken < 0) {
            app_print_banner();
            dos_printf(FATAL_OPTION, app_printable(arg).c_str());
            return 1;
        }
        if (taken > 0) {
            i += taken - 1;
            continue;
        }
        ArgInfo info = cmdline_classify(arg);
        switch (info.kind) {
        case ARG_SETTING:
            break;
        case ARG_OPTION:
            if (info.letter == 'A') {
                start_state.whole_disk = 1;
                start_state.tree_flag = TREE_WANTED;
            } else if (info.letter == 'H') {
                app_print_banner();
                return 1;
            } else if (info.letter == 'L') {
                app_print_version();
                return 1;
            } else {
                app_print_banner();
                dos_printf(FATAL_OPTION, app_printable(arg).c_str());
                return 1;
            }
            break;
        case ARG_BAD_HOST_PATH:
            // A host path outside every mapped drive cannot be listed.
            app_print_banner();
            dos_printf(FATAL_FILE, app_printable(arg).c_str());
            return 1;
        case ARG_SPEC:
            if (info.spec.empty())
                break;
            if (!start_state.spec_given) {
                if (int rc = app_resolve_first_spec(info.spec.c_str(), arg, true, false))
                    return rc;
                start_state.spec_given = 1;
                first = info.spec;
            }
            spec_add(1, info.spec.c_str());
            break;
        }
    }
    if (start_state.spec_given) {
        // Unchecked, the specification cannot fail: it is taken as it stands.
        static_cast<void>(app_resolve_first_spec(first.c_str(), first.c_str(), false, true));
        char cur[PATH_BUF];
        if (path_cur_dir(0, cur) == 0)
            rebase_specs(cur);
    }
    return 0;
}
