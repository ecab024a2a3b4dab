// The directory history in the start state's buffer of *PATHSZ bytes.
#include "commands/history.h"

#include "base/errtext.h"
#include "base/start.h"
#include "commands/dirop.h"

#include <cstring>

HistoryState history_state;

void history_reset_state()
{
    history_state = HistoryState{};
}

void history_push(const char *path)
{
    char *buf = start_state.dir_history;
    size_t size = start_state.history_size > 0 ? static_cast<size_t>(start_state.history_size) : 0;
    if (!buf || size == 0 || !path)
        return;
    size_t len = std::strlen(path);
    size_t used = strnlen(buf, size - 1);
    if (len + 1 + used + 1 > size) {
        // Too long with the old elements: start again with the new directory alone.
        buf[0] = '\0';
        if (len + 1 <= size)
            std::memcpy(buf, path, len + 1);
        history_state.history_depth = 0;
        return;
    }
    std::memmove(buf + len + 1, buf, used);
    buf[len + 1 + used] = '\0';
    std::memcpy(buf, path, len);
    buf[len] = '~';
    ++history_state.history_depth;
}

int history_back()
{
    char *buf = start_state.dir_history;
    size_t size = start_state.history_size > 0 ? static_cast<size_t>(start_state.history_size) : 0;
    if (!buf || size == 0)
        return ERR_NO_PATHS;
    buf[size - 1] = '\0';
    char *sep = std::strchr(buf, '~');
    if (!sep)
        return ERR_NO_PATHS;
    std::memmove(buf, sep + 1, std::strlen(sep + 1) + 1);
    if (history_state.history_depth > 0)
        --history_state.history_depth;
    char target[PATH_BUF];
    size_t n = std::strcspn(buf, "~");
    if (n >= sizeof target)
        n = sizeof target - 1;
    std::memcpy(target, buf, n);
    target[n] = '\0';
    int rc = dir_op(DIR_CD, target);
    if (rc != ERR_NONE)
        dir_not_found(target, dir_last_error());
    return rc;
}
