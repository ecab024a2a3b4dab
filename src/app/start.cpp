// The start state and the start-up steps of the program's entry: environment, command
// line, starting drive and directory, the first listing.
#include "app/start.h"

#include "app/cmdline.h"
#include "app/profile.h"
#include "app/texts.h"
#include "base/disk.h"
#include "base/settings.h"
#include "filelist/entry.h"
#include "filelist/path.h"
#include "filelist/scan.h"
#include "platform/dos.h"
#include "platform/utext.h"
#include "tree/tree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string app_printable(const char *arg)
{
    return utext_printable(arg ? arg : "");
}

void app_print_banner()
{
    text_toggle(TEXT_BANNER);
    // An empty string ends each list. Both loops stand between two text_toggle calls with the same
    // identifier, and that pairing has to be kept.
    for (char **line = text_list(TEXT_BANNER); (*line)[0]; ++line)
        dos_printf("\n%s", *line);
    text_toggle(TEXT_BANNER);
    text_toggle(TEXT_BANNER_TAIL);
    for (char **line = text_list(TEXT_BANNER_TAIL); (*line)[0]; ++line)
        dos_print(*line);
    text_toggle(TEXT_BANNER_TAIL);
}

void app_print_version()
{
    text_toggle(TEXT_VERSION);
    char **lines = text_list(TEXT_VERSION);
    for (size_t i = 0; lines[i][0]; ++i) {
        dos_print(lines[i]);
        // The build date and time go right behind the first line, ahead of the rest of the list.
        if (i == 0)
            dos_printf("%s  %s\n", BUILD_DATE, BUILD_TIME);
    }
    text_toggle(TEXT_VERSION);
}

// The end of the warning on a drive whose root cannot be listed.
static const char *unready_reason(uint16_t rc)
{
    switch (rc) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "directory not found!";
    case ERROR_DIRECTORY:
        return "not a directory!";
    case ERROR_ACCESS_DENIED:
        return "directory access denied!";
    default:
        return "directory not ready!";
    }
}

int app_check_drive_map(int map_rc)
{
    const std::vector<std::string> &rejects = dos_drive_map_rejects();
    for (const std::string &entry : rejects) {
        std::string text =
            "WARNING ERROR : MERVO_DRIVES \"" + entry + "\" invalid drive entry!";
        prof_report(PROF_STARTUP, text.c_str());
    }
    const std::vector<DosDriveProblem> &unready = dos_drive_map_unready();
    for (const DosDriveProblem &p : unready) {
        std::string text = "WARNING ERROR : MERVO_DRIVES \"" + p.entry + "\" " +
                           unready_reason(p.rc);
        prof_report(PROF_STARTUP, text.c_str());
    }
    // Browsing "/" in place of the drives the user named would be the wrong tree.
    if (map_rc == 2) {
        app_print_banner();
        std::fputs(FATAL_DRIVE_MAP, stdout);
        std::fflush(stdout);
        return 1;
    }
    // The warnings wait for a key, or the full screen would hide them at once.
    if (!rejects.empty() || !unready.empty())
        prof_wait_key();
    return 0;
}

int app_alloc_history()
{
    int16_t size = settings.path_size > 0 ? settings.path_size : 200;
    // A buffer that is already large enough stays, so calling this again never shrinks the
    // history.
    if (start_state.dir_history && start_state.history_size >= size)
        return 0;
    // The zeroed memory makes a new history read as an empty string.
    auto *grown = static_cast<char *>(std::calloc(size, 1));
    if (!grown) {
        dos_print(FATAL_MEMORY);
        return 1;
    }
    // The old text is copied before its buffer is freed. If the allocation failed, the function
    // has already returned and the old buffer is still in use.
    if (start_state.dir_history) {
        copy_bounded(size, start_state.dir_history, grown);
        std::free(start_state.dir_history);
    }
    start_state.dir_history = grown;
    start_state.history_size = size;
    return 0;
}

int app_read_country()
{
    CountryInfo &c = start_state.country;
    // The record is wiped before the defaults go in, so nothing from a failed call stays in it.
    // Each copy of 2 bytes takes the separator and its terminating zero.
    if (nls_get_ctry_info(sizeof c, &c) != 0) {
        // Month-day-year, "-", ":" and the 12-hour clock when the locale cannot be read.
        c = CountryInfo{};
        c.codepage = 437;
        c.date_format = 0;
        std::memcpy(c.thousands_separator, ",", 2);
        std::memcpy(c.decimal_separator, ".", 2);
        std::memcpy(c.date_separator, "-", 2);
        std::memcpy(c.time_separator, ":", 2);
        c.time_format = 0;
    }
    return 0;
}

int app_find_shell()
{
    // COMSPEC goes before SHELL, and a variable that is set but empty counts as missing.
    const char *value = dos_get_env("COMSPEC");
    if (!value || !*value)
        value = dos_get_env("SHELL");
    if (!value || !*value) {
        app_print_banner();
        dos_print(FATAL_COMSPEC);
        return 1;
    }
    start_state.comspec = value;
    return 0;
}

int app_set_prompts()
{
    const char *prompt = dos_get_env("PROMPT");
    // The user's own prompt follows the reminder: with PROMPT set to $p$g the text ends in
    // MERVO$_$p$g, where $_ starts a new line. Without one, $n$g shows the drive letter and ">",
    // while the restoring text below stays a bare "PROMPT=".
    start_state.shell_prompt = std::string("PROMPT=Enter 'Exit' to return to MERVO$_") +
                               (prompt ? prompt : "$n$g");
    start_state.restore_prompt = std::string("PROMPT=") + (prompt ? prompt : "");
    return 0;
}

int app_stamp_start()
{
    start_stamp_now(start_state.start_stamp);
    return 0;
}

int app_clear_specs()
{
    spec_clear();
    start_state.spec_given = 0;
    return 0;
}

int app_read_cmdline(int argc, char **argv)
{
    return cmdline_process(argc, argv);
}

int app_resolve_first_spec(const char *spec, const char *shown, bool check, bool settle)
{
    char work[PATH_BUF], cur[PATH_BUF], dir[PATH_BUF], name[PATH_BUF];
    copy_bounded(sizeof work, spec, work);
    int rc = check ? path_split(work, cur, dir, name) : path_split_unprobed(work, cur, dir, name);
    if (!check)
        rc = PATH_SPLIT_OK;
    if (rc == PATH_SPLIT_NO_DRIVE) {
        app_print_banner();
        // The drive letter of the specification: for a host path argument that is the
        // letter of the drive it was mapped to, not its leading "/".
        char letter = spec[0];
        if (letter >= 'a' && letter <= 'z')
            letter = static_cast<char>(letter - 32);
        if (static_cast<unsigned char>(letter) < 0x20 || static_cast<unsigned char>(letter) >= 0x7F)
            letter = '?';
        dos_printf(FATAL_DRIVE, letter);
        return 1;
    }
    if (rc == PATH_SPLIT_NO_MATCH) {
        app_print_banner();
        dos_printf(FATAL_FILE, app_printable(shown).c_str());
        return 1;
    }
    if (!settle)
        return 0;
    copy_bounded(PATH_BUF, cur, start_state.start_dir);
    auto fold = [](char c) { return static_cast<int16_t>((c >= 'a' && c <= 'z' ? c - 32 : c) - 'A'); };
    start_state.start_drive = fold(cur[0]);
    start_state.cur_drive = fold(dir[0]);
    if (start_state.cur_drive != start_state.start_drive)
        static_cast<void>(scan_select_drive(start_state.cur_drive)); // found by path_split just now
    if (std::strcmp(dir, cur) != 0)
        static_cast<void>(dos_ch_dir(dir)); // Found by path_split; if gone, the drive's stays.
    start_state.long_names = disk_fs_name(start_state.cur_drive + 1, nullptr);
    copy_bounded(PATH_BUF, dir, start_state.listed_dir);
    return 0;
}

int app_default_spec()
{
    if (start_state.spec_given)
        return 0;
    // The default is not checked: an empty directory is listed as empty.
    static_cast<void>(app_resolve_first_spec("*.*", "*.*", false)); // Unchecked, cannot fail.
    spec_add(1, "*.*");
    return 0;
}

int app_reset_entries()
{
    list_reset(settings.entries);
    return 0;
}

int app_whole_disk_specs()
{
    if (!start_state.whole_disk)
        return 0;
    int16_t from_log = 1;
    if (!tree_log_read(&from_log)) {
        static_cast<void>(tree_read_disk("\\")); // As far as it came, the tree is shown.
        static_cast<void>(tree_log_write());      // Without a log it is scanned next time.
    }
    bool first = true;
    for (TreeNode *node = tree.tree_head; node; node = node->next) {
        spec_add(first ? 0 : 1, node->path);
        first = false;
    }
    start_state.tree_flag = TREE_LOADED;
    return 0;
}

int app_first_scan()
{
    scan_listing(SCAN_SORT);
    // The directory just listed becomes the first history text, cut to the buffer if need be;
    // without a buffer the step is skipped.
    if (start_state.dir_history && start_state.history_size > 0)
        copy_bounded(start_state.history_size, start_state.listed_dir, start_state.dir_history);
    return 0;
}

int app_read_free_bytes()
{
    start_state.free_bytes = disk_free_bytes(start_state.cur_drive);
    return 0;
}
