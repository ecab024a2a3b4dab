// Fuzz target of the tree log reader: any bytes as a log, read once with a stamp of another
// run and once with the input's own first eight bytes as this run's stamp, so that the
// fuzzer reaches the records. A log that loads must be a tree: the root first, each record
// at most one level below the one before and named under its parent.
#include "tree/tree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check_tree(const std::vector<TreeLogRecord> &records)
{
    if (records.empty() || records[0].level != 0 || records[0].path != "\\")
        std::abort();
    for (size_t i = 1; i < records.size(); ++i) {
        const TreeLogRecord &r = records[i];
        if (r.level < 1 || r.level > records[i - 1].level + 1 || r.path.empty() ||
            r.path.size() >= TREE_LOG_PATH_MAX || r.path.back() == '\\')
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const uint8_t other[TREE_LOG_STAMP] = {'o', 't', 'h', 'e', 'r', 'r', 'u', 'n'};
    std::vector<TreeLogRecord> records;
    int rc = tree_log_parse(data, size, other, records);
    if (rc == TREE_LOG_OK)
        check_tree(records);
    else if (!records.empty())
        std::abort();
    if (size >= TREE_LOG_STAMP) {
        uint8_t own[TREE_LOG_STAMP];
        for (size_t i = 0; i < TREE_LOG_STAMP; ++i)
            own[i] = data[i];
        rc = tree_log_parse(data, size, own, records);
        if (rc == TREE_LOG_STALE)
            std::abort();
        if (rc == TREE_LOG_OK)
            check_tree(records);
        else if (!records.empty())
            std::abort();
    }
    return 0;
}
