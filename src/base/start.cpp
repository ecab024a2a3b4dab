// The start state record, the start stamp and the local-time stamp they are filled from.
#include "base/start.h"

#include "base/settings.h"

#include <cstdlib>

StartState start_state = {};

void start_state_clear()
{
    std::free(start_state.dir_history);
    start_state = StartState{};
    start_state.free_bytes = DISK_FREE_UNKNOWN;
}

void base_reset_state()
{
    settings_reset_state();
    start_state_clear();
}

void start_stamp_now(uint8_t stamp[8])
{
    DosDateTime now{};
    dos_get_date_time(&now);
    int years = now.year - 1980;
    stamp[0] = static_cast<uint8_t>(now.weekday);
    stamp[1] = static_cast<uint8_t>(years < 0 ? 0 : years > 255 ? 255 : years);
    // Clamped to one byte: 2240 gives 260, stored as 255.
    stamp[2] = static_cast<uint8_t>(now.month);
    stamp[3] = static_cast<uint8_t>(now.day);
    stamp[4] = static_cast<uint8_t>(now.hour);
    stamp[5] = static_cast<uint8_t>(now.minute);
    stamp[6] = static_cast<uint8_t>(now.second);
    stamp[7] = 0;
}
