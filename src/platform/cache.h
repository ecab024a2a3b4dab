// Files the program keeps as caches: in $XDG_CACHE_HOME/mervo (else ~/.cache/mervo), reached
// by host path whatever the drive map covers, private to the user, replaced in one step.
#pragma once

#include <cstddef>
#include <string>

// Reads the cache file `name` (letters, digits, '_', '-' and '.', not starting with '.')
// whole. Returns 0, or an errno value: ENOENT when it is missing, EFBIG when it is larger
// than `limit` bytes, EPERM when it is not a regular file of the user's own, EINVAL for a bad
// name or no cache directory.
[[nodiscard]] int dos_cache_read(const char *name, std::string &data, size_t limit);

// Writes `data` as the cache file `name`: into a new file of mode 0600 beside it, flushed to
// the disk and renamed over it only when complete, so a reader (or a run after a crash) sees
// the old file or the new one whole. The cache directory is made (mode 0700) when missing.
// Returns 0 or an errno value; on failure the old file, if any, is left as it was and no
// temporary file remains.
[[nodiscard]] int dos_cache_write(const char *name, const std::string &data);

// Writes `data` as the file at the host path `host_path` the same way: a new file of mode 0600
// beside it (made without following any link), flushed and renamed over it only when
// complete. Returns 0 or an errno value; on failure the old file is left as it was and no
// temporary file remains.
[[nodiscard]] int dos_host_replace_file(const char *host_path, const std::string &data);
