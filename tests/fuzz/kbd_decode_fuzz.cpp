// Fuzz target for the key decoder: any bytes, decoded as a reader would (as far as
// possible, then with the escape delay over), must never read past the buffer, never stall
// and never use more bytes than it was given.
#include "platform/kbd.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KbdDecodeState state;
    // The first byte, when there is one, chooses where the input is cut into two reads.
    size_t cut = size > 0 ? data[0] % (size + 1) : 0;
    size_t start = 0;
    for (int pass = 0; pass < 2; ++pass) {
        size_t end = pass == 0 ? cut : size;
        bool final = pass == 1;
        while (start < end) {
            KbdEvent ev;
            size_t used = kbd_decode(&state, data + start, end - start, final, &ev);
            if (used == 0) {
                if (final)
                    std::abort(); // a final decode must make progress
                break;
            }
            if (used > end - start)
                std::abort();
            if (ev.kind == KBD_EV_MOUSE && (ev.row < 0 || ev.col < 0))
                std::abort();
            start += used;
        }
    }
    return 0;
}
