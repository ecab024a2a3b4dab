// Positional reads and the length of an open file, for readers that walk a file's headers
// by offset (the archive readers) and skip what lies between them without reading it.
#include "platform/dos.h"

#include "platform/posix/dos_host.h"
#include "platform/seams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

long crt_read_at(int file, int64_t offset, void *buf, size_t n)
{
    if (offset < 0) {
        errno = EINVAL;
        return -1;
    }
    if (int e = seam_errno_fault(SeamOp::READ, dos_crt_path(file))) {
        errno = e;
        return -1;
    }
    for (;;) {
        ssize_t r = pread(file, buf, n, static_cast<off_t>(offset));
        if (r >= 0)
            return static_cast<long>(r);
        if (errno != EINTR)
            return -1;
    }
}

int64_t crt_file_size(int file)
{
    struct stat st;
    if (fstat(file, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

void dos_pack_unix_time(int64_t t, uint16_t *fdate, uint16_t *ftime)
{
    dos_pack_time(t, fdate, ftime);
}
