// The tree log: the tree of a drive kept in the user's cache directory for the rest of the
// run, stamped with the start stamp so that a log of another run (of an older version too)
// is never loaded. Paths are stored as their bytes (UTF-8 names, or whatever bytes a host
// name holds). The reader takes any bytes and loads only a log whose records form a whole
// tree.
#include "tree/tree.h"

#include "tree/tree_internal.h"

#include "base/bytes.h"
#include "base/start.h"
#include "platform/cache.h"
#include "platform/dos.h"

#include <cstdio>
#include <cstring>

// Drives A: and B: keep no log.
constexpr int FIRST_LOGGED_DRIVE = 2;

std::string tree_log_name(int drive)
{
    // FNV-1a of the host directory: two mappings of one letter keep two logs.
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : dos_drive_root(drive)) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char name[48];
    std::snprintf(name, sizeof name, "MERVO_%c_%016llx.LOG", 'A' + (drive & 31) % 26,
                  static_cast<unsigned long long>(h));
    return name;
}

static int parse_records(const uint8_t *data, size_t size, const uint8_t stamp[8],
                         std::vector<TreeLogRecord> &out)
{
    if (!data || size < TREE_LOG_STAMP)
        return TREE_LOG_DAMAGED;
    if (std::memcmp(data, stamp, TREE_LOG_STAMP) != 0)
        return TREE_LOG_STALE;
    // The paths of the ancestors of the next record, by level.
    std::vector<std::string> line;
    size_t at = TREE_LOG_STAMP;
    while (at < size) {
        if (size - at < TREE_LOG_RECORD_HEAD)
            return TREE_LOG_DAMAGED;
        int16_t level = static_cast<int16_t>(le_u16(data + at));
        size_t len = le_u16(data + at + 2);
        at += TREE_LOG_RECORD_HEAD;
        if (len < 2 || len > TREE_LOG_PATH_MAX || size - at < len)
            return TREE_LOG_DAMAGED;
        const char *text = reinterpret_cast<const char *>(data + at);
        if (text[len - 1] != '\0' || std::memchr(text, '\0', len - 1))
            return TREE_LOG_DAMAGED;
        std::string path(text, len - 1);
        at += len;
        if (out.empty()) {
            if (level != 0 || path != "\\")
                return TREE_LOG_DAMAGED;
        } else {
            if (level < 1 || static_cast<size_t>(level) > line.size())
                return TREE_LOG_DAMAGED;
            const std::string &parent = line[static_cast<size_t>(level) - 1];
            std::string prefix = parent == "\\" ? parent : parent + "\\";
            if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0 ||
                path.find('\\', prefix.size()) != std::string::npos)
                return TREE_LOG_DAMAGED;
        }
        line.resize(static_cast<size_t>(level));
        line.push_back(path);
        out.push_back({level, std::move(path)});
    }
    if (out.empty())
        return TREE_LOG_DAMAGED;
    return TREE_LOG_OK;
}

int tree_log_parse(const uint8_t *data, size_t size, const uint8_t stamp[8],
                   std::vector<TreeLogRecord> &out)
{
    out.clear();
    int rc = parse_records(data, size, stamp, out);
    if (rc != TREE_LOG_OK)
        out.clear();
    return rc;
}

std::string tree_log_format(const uint8_t stamp[8])
{
    std::string out(reinterpret_cast<const char *>(stamp), TREE_LOG_STAMP);
    for (const TreeNode *node = tree.tree_head; node; node = node->next) {
        size_t n = strnlen(node->path, PATH_MAX_LEN);
        le_append16(out, static_cast<uint16_t>(node->level));
        le_append16(out, static_cast<uint16_t>(n + 1));
        out.append(node->path, n);
        out += '\0';
    }
    return out;
}

int tree_log_write()
{
    if (start_state.cur_drive < FIRST_LOGGED_DRIVE)
        return 0;
    if (!tree.tree_head || !tree.tree_complete)
        return TREE_LOG_NO_TREE;
    std::string name = tree_log_name(start_state.cur_drive);
    int rc = dos_cache_write(name.c_str(), tree_log_format(start_state.start_stamp));
    return rc == 0 ? 0 : -rc;
}

TreeNode *tree_log_read(int16_t *flag)
{
    if (!flag || *flag == 0)
        return nullptr;
    if (start_state.cur_drive < FIRST_LOGGED_DRIVE)
        return nullptr;
    *flag = 0;
    std::string data;
    std::string name = tree_log_name(start_state.cur_drive);
    if (dos_cache_read(name.c_str(), data, TREE_LOG_LIMIT) != 0)
        return tree.tree_head;
    std::vector<TreeLogRecord> records;
    if (tree_log_parse(reinterpret_cast<const uint8_t *>(data.data()), data.size(),
                       start_state.start_stamp,
                       records) != TREE_LOG_OK)
        return tree.tree_head;
    tree_free();
    for (const TreeLogRecord &r : records) {
        if (!tree_append(r.level, r.path.c_str())) {
            tree_free(); // out of memory: no tree rather than a part of one
            return nullptr;
        }
    }
    tree.tree_complete = true;
    *flag = 1;
    return tree.tree_head;
}
