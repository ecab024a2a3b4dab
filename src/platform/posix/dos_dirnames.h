// The names of a directory read whole, and the few directories whose names the platform
// keeps: a later read of one of them that has not changed since takes the kept names
// instead of reading it again (the start-up looks for its files in the directory it then
// lists). No POSIX types here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The names of one directory but "." and "..", as one read gave them, in one block: each
// name is followed by a NUL, and `starts` tells where each begins.
struct DirNameList {
    std::string block;
    std::vector<uint32_t> starts;

    size_t size() const { return starts.size(); }
    const char *name(size_t i) const { return block.data() + starts[i]; }
    size_t length(size_t i) const
    {
        return (i + 1 < starts.size() ? starts[i + 1] : block.size()) - starts[i] - 1;
    }
    // The 8.3 name of each name (FAT build), worked out on the first call and kept. Only
    // the thread that reads directories may call it.
    const std::vector<std::string> &short_names() const;

private:
    mutable std::vector<std::string> shorts_;
    mutable bool has_shorts_ = false;
};
using DirNames = std::shared_ptr<const DirNameList>;

// Told of a long read: `names` read so far; false stops the read.
struct DirNamesWatch {
    bool (*goes_on)(void *ctx, size_t names);
    void *ctx;
};

// The names of the directory open as `fd` (open for reading and not read yet): the kept
// names when the directory has not changed since they were read, else a fresh read, kept
// for later when a change could be told from the directory's status. Null with *err set to
// the errno value when it cannot be read. A `watch` is asked after each block of names;
// when it stops the read, *cut is set and the names read so far are returned (not kept).
// A caller that `takes` the names lays them out anew and lets them go: the names of a large
// directory are then not kept past the call, so that they are not held twice.
DirNames dos_dir_names_fd(int fd, const DirNamesWatch *watch, bool takes, bool *cut, int *err);
// The same for the host directory `host`, opened here (after the fault seam for it).
DirNames dos_dir_names(const std::string &host, int *err);

// Forgets every kept read.
void dos_dir_names_forget();
// The number of directories read fresh so far (what the kept names saved is told by it).
uint64_t dos_dir_fresh_reads();
