/*
 * Looks through the global entry list from the front and returns the first entry whose name
 * matches in the chosen way, as an index or as a pointer into the list itself. Entries count from
 * 1, which leaves 0 free to mean none.
 */
#include "support/entries.h"

#include "filelist/entry.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/utext.h"

#include <string>

static bool matches(const FileEntry &e, std::string_view name, NameMatch match)
{
    if (!e.name)
        return false;
    switch (match) {
    case NameMatch::EXACT:
        return name == e.name;
    case NameMatch::CASE_BLIND:
        return utext_icmp(std::string(name).c_str(), e.name) == 0;
    case NameMatch::HOST: {
        if (e.mark == MARK_REMOVED)
            return false;
        if (!FAT_BUILD)
            return name == e.name;
        std::string host_path;
        // Only the part after the last slash is compared; without a slash, rfind gives npos, and
        // npos + 1 wraps to 0, so the whole path is used.
        return dos_host_path(entry_path(&e, e.name), host_path) == 0 &&
               std::string_view(host_path).substr(host_path.rfind('/') + 1) == name;
    }
    }
    return false;
}

int32_t test_index_of(std::string_view name, NameMatch match)
{
    for (int32_t i = 1; i <= entry_list.last; ++i)
        if (matches(entry_list.entries[i], name, match))
            return i;
    return 0;
}

FileEntry *test_entry(std::string_view name, NameMatch match)
{
    int32_t i = test_index_of(name, match);
    return i ? &entry_list.entries[i] : nullptr;
}
