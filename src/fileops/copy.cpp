// Copying: the copy step of each build (the system copy in the HPFS build, the program's
// own buffer loop in the FAT build), the COPY request and the Files menu's copy dialog,
// which copies a directory as a whole tree.
// Both builds write into a temporary file beside the target, so a failed copy never
// destroys an existing target.
#include "fileops/fileops.h"

#include "base/settings.h"
#include "filelist/entry.h"
#include "filelist/path.h"
#include "fileops/fop_internal.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/dos_tree.h"
#include "platform/kbd.h"
#include "platform/utext.h"
#include "screen/color.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/prompt.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <new>

// True when source and target are one path. The same file under another path (a second
// drive letter, a link, a hard link) is found by the copy itself, which opens both.
static bool same_path(const char *source, const char *target)
{
    return utext_icmp(source, target) == 0;
}

// ---- Runs of copies ----

// The copy module's state.
struct CopyState {
    // While one request (or the tagged files of the dialog) copies, the platform reads each
    // directory once. The disk-full prompt may let the user change the disk: the run starts
    // again then.
    bool run_on = false;
    // Whether the target of the dialog's tagged files is a directory (1 or 0),
    // FOP_DIR_UNKNOWN until it is tested: once for the whole run, again after the
    // disk-full prompt.
    int run_target_dir = FOP_DIR_UNKNOWN;
    // The transfer buffer of one copy request (the FAT build's buffer loop): empty at its
    // start, taken on first use, kept for all its files.
    char *copy_buffer = nullptr;
    size_t copy_step_size = 0;
};
static CopyState copy_state;

// Starts a run unless one is on; returns whether this call started it.
static bool run_begin()
{
    if (copy_state.run_on)
        return false;
    copy_state.run_on = true;
    copy_state.run_target_dir = FOP_DIR_UNKNOWN;
    dos_copy_batch(true);
    return true;
}

static void run_end(bool started)
{
    if (!started)
        return;
    copy_state.run_on = false;
    dos_copy_batch(false);
}

static int ask_disk_full(const char *target)
{
    int answer = disk_full_prompt(target);
    copy_state.run_target_dir = FOP_DIR_UNKNOWN;
    if (copy_state.run_on)
        dos_copy_batch(true);
    return answer;
}

int fop_ask_disk_full(const char *target)
{
    return ask_disk_full(target);
}


// ---- HPFS build: the system copy ----

static int16_t copy_step_system(const char *source, const char *target)
{
    for (;;) {
        if (same_path(source, target))
            return ERR_ILLEGAL_ARGUMENT;
        uint16_t rc = dos_copy(source, target, 1);
        if (rc == NO_ERROR) {
            fop_list_target(target);
            return 0;
        }
        if (rc == ERROR_INTERRUPT)
            return ERR_USER_INTERRUPT;
        if (rc == ERROR_SHARING_VIOLATION)
            return ERR_ILLEGAL_ARGUMENT;
        if (rc == ERROR_DISK_FULL && ask_disk_full(target) == DISK_FULL_RETRY)
            continue;
        if (fop.fop_step_quiet)
            return static_cast<int16_t>(rc);
        const char *text = fop_copy_error_text(static_cast<int16_t>(rc));
        char buf[40];
        if (!text) {
            std::snprintf(buf, sizeof buf, "DosCopy() Error = %d", rc);
            text = buf;
        }
        fop_box(text);
        return static_cast<int16_t>(rc);
    }
}

// ---- FAT build: the buffer loop ----

// The transfer buffer starts on a page, and each step moves the whole pages it holds
// (61440 bytes of the default 65534): the file positions then stay on page boundaries,
// which spares the system a page split between two steps on every read and every write.

constexpr size_t COPY_PAGE = 4096;

static void copy_buffer_free()
{
    if (copy_state.copy_buffer)
        ::operator delete[](copy_state.copy_buffer, std::align_val_t{COPY_PAGE});
    copy_state.copy_buffer = nullptr;
    copy_state.copy_step_size = 0;
}

void fop_copy_reset_state()
{
    copy_buffer_free();
    copy_state = CopyState{};
}

// BUFSIZE bytes, or 512 less at a time while memory is short; never 1024 or less.
static bool copy_buffer_take()
{
    if (copy_state.copy_buffer)
        return true;
    for (size_t size = settings.buf_size; size > 1024; size -= 512) {
        copy_state.copy_buffer = static_cast<char *>(
            ::operator new[](size, std::align_val_t{COPY_PAGE}, std::nothrow));
        if (copy_state.copy_buffer) {
            copy_state.copy_step_size = size < COPY_PAGE ? size : size - size % COPY_PAGE;
            return true;
        }
    }
    return false;
}

// One pass of the loop: the data into a temporary file beside the target, which takes the
// target's place once complete.
static int16_t copy_once(const char *source, const char *target)
{
    if (kbd_break_flag())
        return ERR_USER_INTERRUPT;
    if (!copy_buffer_take())
        return ERR_NO_MEMORY;
    // Only plain files are copied: a pipe or a device has no end to copy up to, and
    // opening a pipe would wait for a writer that may never come.
    int in = crt_open(source, CRT_READ | CRT_NO_WAIT);
    if (in < 0)
        return ERR_SOURCE_OPEN;
    const int64_t size = crt_file_size(in);
    if (size < 0) {
        static_cast<void>(crt_close(in)); // Closing a file only read cannot lose data.
        return ERR_SOURCE_OPEN;
    }
    // Never onto the source itself; a read-only file or a directory is never written over.
    int out = crt_create_temp(target, in);
    if (out < 0) {
        int e = crt_errno();
        static_cast<void>(crt_close(in)); // Closing a file only read cannot lose data.
        // No room even for the temporary file is a full disk like any other.
        if (dos_error_from_errno(e) == ERROR_DISK_FULL)
            return ERR_TARGET_WRITE;
        return e == EINVAL ? ERR_ILLEGAL_ARGUMENT : ERR_TARGET_OPEN;
    }
    if (fop.announce_files) {
        std::string line = "Copying " + fop_fit(source, 65);
        msg_show(color_attr(CLR_BOTTOM_STATUS), line.c_str());
    }
    int16_t r = 0;
    int64_t copied = 0;
    for (;;) {
        if (kbd_break_flag()) {
            r = ERR_USER_INTERRUPT;
            break;
        }
        long n = crt_read(in, copy_state.copy_buffer, copy_state.copy_step_size);
        if (n < 0) {
            r = ERR_SOURCE_READ;
            break;
        }
        if (n == 0)
            break;
        if (crt_write(out, copy_state.copy_buffer, static_cast<size_t>(n)) != n) {
            r = ERR_TARGET_WRITE;
            break;
        }
        copied += n;
        // A short step that reaches the size the file had when it was opened is its end:
        // no further read is needed to learn that (a file whose size says nothing, as
        // those of /proc, reads on to its end).
        if (static_cast<size_t>(n) < copy_state.copy_step_size && copied == size)
            break;
    }
    if (r == 0 && crt_copy_meta(in, out) != 0)
        r = ERR_TARGET_OPEN;
    static_cast<void>(crt_close(in)); // Closing a file only read cannot lose data.
    if (r != 0) {
        crt_discard_temp(out);
        return r;
    }
    if (crt_commit_temp(out) != 0) {
        int e = crt_errno();
        return dos_error_from_errno(e) == ERROR_DISK_FULL ? ERR_TARGET_WRITE : ERR_TARGET_OPEN;
    }
    fop_list_target(target);
    return 0;
}

static int16_t copy_step_loop(const char *source, const char *target)
{
    for (;;) {
        if (same_path(source, target))
            return ERR_ILLEGAL_ARGUMENT;
        int16_t r = copy_once(source, target);
        if (r != ERR_TARGET_WRITE)
            return r;
        // The disk may be changed in the shell: the whole file is copied again.
        copy_buffer_free();
        if (ask_disk_full(target) != DISK_FULL_RETRY)
            return ERR_TARGET_WRITE;
    }
}

int16_t fop_copy_step(const char *source, const char *target)
{
    // A dialog asks before it replaces a file; copying onto the source itself is refused
    // by the step below without a question.
    if (!same_path(source, target)) {
        int16_t ask = fop_ask_replace(target);
        if (ask == FOP_TARGET_SKIP)
            return 0;
        if (ask == ERR_USER_INTERRUPT)
            return ERR_USER_INTERRUPT;
    }
    return FAT_BUILD ? copy_step_loop(source, target) : copy_step_system(source, target);
}

// ---- The request ----

// One request "source target" inside a run, with what the caller knows of its source and
// target (see fop_run_known).
static int16_t copy_request(const char *request, int source_dir, int &target_dir)
{
    char source[PATH_BUF], target[PATH_BUF];
    fop_word(1, request, source);
    fop_word(2, request, target);
    if (std::strpbrk(source, "*?"))
        return ERR_ILLEGAL_ARGUMENT;
    return fop_run_known(source, source_dir, target, target_dir, fop_copy_step);
}

int16_t fop_copy_command(const char *request)
{
    copy_buffer_free();
    bool started = run_begin();
    int target_dir = FOP_DIR_UNKNOWN;
    int16_t r = copy_request(request, FOP_DIR_UNKNOWN, target_dir);
    run_end(started);
    copy_buffer_free();
    return r;
}

// ---- The Files menu ----

// True when the listed entry at `path` is a real directory: the dialog copies it as a
// tree. A link to a directory is no tree of its own; it keeps the old rule.
static bool is_tree(const char *path)
{
    DosNodeKind kind = DosNodeKind::MISSING;
    return dos_q_node_kind(path, &kind) == NO_ERROR && kind == DosNodeKind::DIRECTORY;
}

// Copies the directory `source` (a full path) as a tree to where the dialog's answer says:
// into an existing directory under the source's own name, else to the answer itself.
// Shows a failure, Ctrl+Break or passed-by special files in a box; returns 0 or the code.
static int16_t copy_tree_answer(const char *source, const char *answer)
{
    char typed[PATH_BUF], target[PATH_BUF];
    fop_word(1, answer, typed);
    if (answer[0] != FOP_QUOTE)
        copy_bounded(sizeof typed, answer, typed);
    int16_t r = 0;
    std::string text;
    if (std::strpbrk(typed, "*?") || dos_full_path(typed, target, sizeof target) != 0) {
        r = ERR_ILLEGAL_ARGUMENT;
    } else if (path_is_directory(target)) {
        std::string name = fop_source_name(source);
        char joined[PATH_BUF];
        if (name.find('\\') != std::string::npos || path_join(target, name.c_str(), joined) != 0)
            r = ERR_ILLEGAL_ARGUMENT;
        else
            copy_bounded(sizeof target, joined, target);
    }
    if (r != 0) {
        text = std::string("Copy ") + fop_fit(source, 40) + " error (" +
               fop_error_text(r, FAT_BUILD ? 0 : 1) + ")";
        fop_box(text.c_str());
        return r;
    }
    bool started = run_begin();
    r = fop_copy_tree(source, target, false);
    run_end(started);
    copy_buffer_free();
    fop_list_target(target);
    const FopTreeResult &t = fop.fop_tree_result;
    if (r == ERR_USER_INTERRUPT && fop.fop_replace_cancelled)
        return r;
    if (r == ERR_USER_INTERRUPT)
        text = "Copy stopped by Ctrl+C: " + fop_tree_summary();
    else if (r != 0)
        text = "Copy " + fop_fit(t.where.c_str(), 40) + " error (" + t.reason + ")";
    else if (t.special)
        text = "Copy " + fop_fit(source, 30) + ": " + fop_tree_summary();
    if (!text.empty())
        fop_box(text.c_str());
    return r;
}

// One tagged entry of the dialog's run: a failure is shown in a box; a copied entry is
// untagged. A directory entry stands for its files (tested again: the list may be old); a
// file entry needs no test.
static int16_t copy_tagged(FileEntry &e, int32_t, const char *answer)
{
    char path[PATH_BUF];
    if (uint16_t rc = fop_entry_path(e, path)) {
        fop_box_unnamed("Copy", e, rc);
        return ERR_ILLEGAL_ARGUMENT;
    }
    if ((e.attr & FILE_DIRECTORY) && is_tree(path)) {
        int16_t r = copy_tree_answer(path, answer);
        if (r == 0)
            e.mark = MARK_UNTAGGED;
        return r;
    }
    char request[PATH_BUF * 2 + 2] = "";
    fop_request(request, sizeof request, path, answer);
    int16_t r = copy_request(request, (e.attr & FILE_DIRECTORY) ? FOP_DIR_UNKNOWN : 0,
                             copy_state.run_target_dir);
    // Esc at the replace question ends the run without a message.
    if (r == ERR_USER_INTERRUPT && fop.fop_replace_cancelled)
        return r;
    if (r != 0) {
        char text[PATH_BUF * 2 + 80];
        std::snprintf(text, sizeof text, "Copy %s error (%s)", request,
                      fop_error_text(r, FAT_BUILD ? 0 : 1));
        fop_box(text);
        return r;
    }
    e.mark = MARK_UNTAGGED;
    return 0;
}

int16_t fop_copy_dialog()
{
    int16_t which = 0, code = 0;
    FileEntry *cur = nullptr;
    if (!fop_dialog_start(which, cur, code))
        return code;
    char title[PATH_BUF + 16];
    if (which == 1)
        std::snprintf(title, sizeof title, " Copy %s ", cur->name);
    else
        std::snprintf(title, sizeof title, " Copy Tagged File(s) ");
    char answer[ASK_TEXT_MAX + 1] = "";
    mouse_hide();
    int key = ask_text("Copy to Where:", title, answer);
    mouse_show();
    if (key == 27 || !answer[0])
        return key;

    const int os2 = FAT_BUILD ? 0 : 1;
    if (which == 1) {
        char path[PATH_BUF];
        if (uint16_t rc = fop_entry_path(*cur, path)) {
            fop_box_unnamed("Copy", *cur, rc);
            return FOP_LIST_SYNC;
        }
        if ((cur->attr & FILE_DIRECTORY) && is_tree(path)) {
            fop_replace_begin();
            copy_tree_answer(path, answer);
            fop_replace_end();
            return FOP_LIST_SYNC;
        }
        char request[PATH_BUF * 2 + 2] = "";
        fop_request(request, sizeof request, path, answer);
        fop_replace_begin();
        int16_t r = fop_copy_command(request);
        fop_replace_end();
        if (r != 0 && !(r == ERR_USER_INTERRUPT && fop.fop_replace_cancelled))
            fop_box(fop_error_text(r, os2));
        return FOP_LIST_SYNC;
    }

    // All tagged files are one run: the directories read, the buffer and the target's
    // directory test serve every file.
    fop.announce_files = 1;
    copy_buffer_free();
    bool started = run_begin();
    fop_replace_begin();
    int16_t r = fop_run_tagged(copy_tagged, answer, false);
    fop_replace_end();
    run_end(started);
    copy_buffer_free();
    return r;
}
