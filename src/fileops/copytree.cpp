// Copying a directory with everything below it: the tree is read first (so a progress box
// can count "n of m files"), then every directory is made or merged into, every file goes
// through the copy step with its crash-safe temporary file and its questions, links are
// made as links, and each directory gets its times and bits once its contents are in.
// Moves across file systems use it too, removing the source only after all of it arrived.
#include "fileops/fileops.h"

#include "filelist/path.h"
#include "fileops/fop_internal.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/dos_tree.h"
#include "platform/kbd.h"
#include "screen/color.h"
#include "screen/progress.h"
#include "screen/screen.h"
#include "screen/window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>


// ---- The plan ----

enum class Step : uint8_t { DIR_OPEN, DIR_CLOSE, FILE, LINK };

struct PlanItem {
    Step step;
    std::string source;
    std::string target;
};

struct Plan {
    std::vector<PlanItem> items;
    uint32_t files = 0;    // files and links to copy
    uint32_t special = 0;  // entries passed by
};

// Records a failure at `where` with its reason; returns `code`.
static int16_t fail(int16_t code, const std::string &where, const std::string &reason)
{
    fop.fop_tree_result.where = where;
    fop.fop_tree_result.reason = reason;
    return code;
}

// The text of an OS/2 code of a platform call, as the copy dialogs word it.
static std::string code_text(uint16_t rc)
{
    const char *text = fop_copy_error_text(static_cast<int16_t>(rc));
    return text ? text : dos_error_text(rc);
}

// A failed platform call as a result code: the OS/2 code in the HPFS build (its copy
// reports those), the ErrorCode `fat_code` in the FAT build.
static int16_t platform_fail(uint16_t rc, int16_t fat_code, const std::string &where)
{
    return fail(FAT_BUILD ? fat_code : static_cast<int16_t>(rc), where, code_text(rc));
}

// `dir` and a name joined, within the path limit; false when it does not fit.
static bool join(const std::string &dir, const std::string &name, std::string &out)
{
    char joined[PATH_BUF];
    if (path_join(dir.c_str(), name.c_str(), joined) != 0)
        return false;
    out = joined;
    return true;
}

// Adds the directory `source` (copied to `target`) and everything below it to the plan.
static int16_t plan_dir(Plan &plan, const std::string &source, const std::string &target)
{
    plan.items.push_back({Step::DIR_OPEN, source, target});
    std::vector<DosTreeName> names;
    if (uint16_t rc = dos_tree_names(source.c_str(), names))
        return platform_fail(rc, ERR_SOURCE_OPEN, source);
    // In the order of the host's names, so a stopped copy is easy to tell where it was.
    std::sort(names.begin(), names.end(),
              [](const DosTreeName &a, const DosTreeName &b) { return a.host < b.host; });
    for (const DosTreeName &n : names) {
        // The host's own name on both sides: the copy keeps exact names in both builds.
        std::string from, to;
        if (n.host.find('\\') != std::string::npos || !join(source, n.host, from) ||
            !join(target, n.host, to)) {
            uint16_t why = n.host.find('\\') != std::string::npos ? ERROR_INVALID_NAME
                                                                   : ERROR_FILENAME_EXCED_RANGE;
            return platform_fail(why, ERR_ILLEGAL_ARGUMENT, source + "\\" + n.host);
        }
        switch (n.kind) {
        case DosNodeKind::FILE:
            plan.items.push_back({Step::FILE, from, to});
            ++plan.files;
            break;
        case DosNodeKind::LINK:
            plan.items.push_back({Step::LINK, from, to});
            ++plan.files;
            break;
        case DosNodeKind::DIRECTORY:
            if (int16_t r = plan_dir(plan, from, to))
                return r;
            break;
        case DosNodeKind::SPECIAL:
            ++plan.special;
            break;
        case DosNodeKind::MISSING:
            break;  // gone since the directory was read
        }
    }
    plan.items.push_back({Step::DIR_CLOSE, source, target});
    return 0;
}

// ---- The progress box ----

// Trees of this many files show the box from the start; smaller ones once they have taken
// BOX_AFTER_MS. The counter is drawn again only when it changed and BOX_REDRAW_MS passed.
constexpr uint32_t BOX_FILES = 200;
constexpr uint64_t BOX_AFTER_MS = 1000;
constexpr uint64_t BOX_REDRAW_MS = 100;

struct TreeBox {
    Window window{};
    bool drawn = false;
    uint64_t started = 0;
    uint64_t drawn_at = 0;
    uint32_t shown = UINT32_MAX;  // the count on the screen
};

static void box_counter(TreeBox &box, uint32_t done, uint32_t total)
{
    std::string text = "   " + progress_digits(done) + " of " + progress_digits(total) +
                       (total == 1 ? " file" : " files") + "      ";
    win_write_at(2, 0, box.window, text.c_str());
    box.shown = done;
    box.drawn_at = dos_clock_ms();
}

// Draws the box or its counter when it is due.
static void box_update(TreeBox &box, const char *source, uint32_t done, uint32_t total)
{
    if (!fop.fop_tree_box)
        return;
    uint64_t now = dos_clock_ms();
    if (!box.drawn) {
        if (total < BOX_FILES && now - box.started < BOX_AFTER_MS)
            return;
        scr_ensure_init();
        constexpr int HEIGHT = 6, WIDTH = 46;
        win_define_box((scr.rows - 1 - HEIGHT) / 2, (scr.cols - (WIDTH - 1)) / 2, HEIGHT, WIDTH,
                       BORDER_SINGLE, box.window);
        box.window.color = CLR_WINDOWS;
        box.window.border_color = CLR_WINDOWS;
        box.window.write_flags = WF_NO_PAD;
        box.window.restore_on_close = 1;
        if (!win_open(box.window))
            return;
        box.drawn = true;
        win_set_client_mode(1, box.window);
        std::string line = "   Copying " + fop_fit(source, 30);
        win_write_at(0, 0, box.window, line.c_str());
        win_set_client_mode(0, box.window);
        win_write_at(HEIGHT - 1, WIN_CENTRED, box.window, " Ctrl+C to Stop ");
        win_set_client_mode(1, box.window);
        box_counter(box, done, total);
        return;
    }
    if (done != box.shown && now - box.drawn_at >= BOX_REDRAW_MS)
        box_counter(box, done, total);
}

static void box_close(TreeBox &box)
{
    if (box.drawn)
        win_close(box.window);
    box.drawn = false;
}

// ---- Running the plan ----

// Makes a directory of the plan, asking about a full disk.
static int16_t make_dir(const PlanItem &item, bool top)
{
    for (;;) {
        uint16_t rc = dos_mk_dir_for_copy(item.source.c_str(), item.target.c_str());
        if (rc == NO_ERROR && top)
            fop.fop_tree_result.made_top = true;
        if (rc == NO_ERROR || rc == ERROR_ALREADY_EXISTS)
            return 0;
        if (rc == ERROR_DISK_FULL && fop_ask_disk_full(item.target.c_str()) == DISK_FULL_RETRY)
            continue;
        if (rc == ERROR_FILE_EXISTS)
            return fail(FAT_BUILD ? static_cast<int16_t>(ERR_MAKE_DIR) : static_cast<int16_t>(rc),
                        item.target,
                        "a file of that name is in the way");
        return platform_fail(rc, ERR_MAKE_DIR, item.target);
    }
}

// Copies a link as a link, after the question about an existing target.
static int16_t copy_link(const PlanItem &item)
{
    int16_t ask = fop_ask_replace(item.target.c_str());
    if (ask == FOP_TARGET_SKIP)
        return 0;
    if (ask == ERR_USER_INTERRUPT)
        return ERR_USER_INTERRUPT;
    for (;;) {
        uint16_t rc = dos_copy_link(item.source.c_str(), item.target.c_str(),
                                    fop.fop_replace != FopReplace::NEVER_ASK);
        if (rc == NO_ERROR) {
            fop_list_target(item.target.c_str());
            return 0;
        }
        if (rc == ERROR_DISK_FULL && fop_ask_disk_full(item.target.c_str()) == DISK_FULL_RETRY)
            continue;
        return platform_fail(rc, ERR_TARGET_OPEN, item.target);
    }
}

// The tree copy's own state.
struct TreeCopyState {
    // What the last move copied, for the removal of exactly that from its source.
    Plan moved_plan;
};
static TreeCopyState tree_copy_state;

void fop_tree_reset_state()
{
    tree_copy_state = TreeCopyState{};
}

int16_t fop_copy_tree(const char *source, const char *target, bool move)
{
    fop.fop_tree_result = FopTreeResult{};
    tree_copy_state.moved_plan = Plan{};
    if (dos_path_within(source, target))
        return fail(ERR_ILLEGAL_ARGUMENT, target, "the target lies inside the directory copied");
    Plan plan;
    if (int16_t r = plan_dir(plan, source, target))
        return r;
    fop.fop_tree_result.total = plan.files;
    fop.fop_tree_result.special = plan.special;
    // A move must take everything: what cannot be copied keeps the source whole.
    if (move && plan.special)
        return fail(ERR_ILLEGAL_ARGUMENT, source, progress_digits(plan.special) +
                                    " special file(s) (pipes, sockets, devices) cannot move");
    TreeBox box;
    box.started = dos_clock_ms();
    fop.fop_step_quiet = true;
    int16_t r = 0;
    uint32_t done = 0;
    for (const PlanItem &item : plan.items) {
        // Ctrl+Break is taken between files, never inside the plan's bookkeeping.
        if (kbd_break_flag()) {
            r = fail(ERR_USER_INTERRUPT, item.source, "stopped by Ctrl+C");
            break;
        }
        box_update(box, source, done, plan.files);
        // A move goes to a new target, so whatever is found there already is a second name
        // of the tree that differs only in case (or a file made meanwhile): copying over it
        // and then removing the source would lose one of the two.
        if (move && item.step != Step::DIR_CLOSE) {
            DosNodeKind there = DosNodeKind::MISSING;
            if (dos_q_node_kind(item.target.c_str(), &there) != NO_ERROR ||
                there != DosNodeKind::MISSING) {
                r = fail(ERR_ILLEGAL_ARGUMENT, item.target, "a name differing only in case is there already");
                break;
            }
        }
        switch (item.step) {
        case Step::DIR_OPEN:
            r = make_dir(item, &item == &plan.items.front());
            break;
        case Step::DIR_CLOSE:
            if (uint16_t rc = dos_copy_dir_meta(item.source.c_str(), item.target.c_str()))
                r = platform_fail(rc, ERR_TARGET_OPEN, item.target);
            break;
        case Step::FILE:
            r = fop_copy_step(item.source.c_str(), item.target.c_str());
            if (r == ERR_USER_INTERRUPT && kbd_break_flag())
                fail(r, item.source, "stopped by Ctrl+C");
            else if (r != 0)
                fail(r, item.source, fop_error_text(r, FAT_BUILD ? 0 : 1));
            else
                ++done;
            break;
        case Step::LINK:
            r = copy_link(item);
            if (r == ERR_USER_INTERRUPT)
                fail(r, item.source, "ended at the question");
            else if (r == 0)
                ++done;
            break;
        }
        if (r != 0)
            break;
    }
    fop.fop_step_quiet = false;
    box_close(box);
    fop.fop_tree_result.done = done;
    if (move && r == 0)
        tree_copy_state.moved_plan = std::move(plan);
    return r;
}

// Removes the sources of a plan's items in order: each directory after its contents.
static int16_t remove_sources(const Plan &plan)
{
    for (const PlanItem &item : plan.items) {
        if (item.step == Step::DIR_OPEN)
            continue;
        if (uint16_t rc = dos_remove_node(item.source.c_str()))
            return fail(static_cast<int16_t>(rc), item.source, code_text(rc));
    }
    return 0;
}

int16_t fop_remove_tree(const char *source)
{
    // Depth first, each directory after its contents; nothing is followed.
    Plan plan;
    if (int16_t r = plan_dir(plan, source, source))
        return r;
    return remove_sources(plan);
}

int16_t fop_remove_moved()
{
    int16_t r = remove_sources(tree_copy_state.moved_plan);
    tree_copy_state.moved_plan = Plan{};
    return r;
}

std::string fop_tree_summary()
{
    const FopTreeResult &t = fop.fop_tree_result;
    std::string text = progress_digits(t.done) + " of " + progress_digits(t.total) + " files copied";
    if (t.special)
        text += ", " + progress_digits(t.special) + " special file(s) passed by";
    return text;
}
