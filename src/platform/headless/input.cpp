// Scripted keyboard and mouse input: items wait in arrival order until the fake clock
// reaches their time, then enter the platform's key and mouse queues.
#include "platform/headless/input.h"

#include "platform/dos.h"
#include "platform/headless/hooks.h"
#include "platform/kbd.h"
#include "platform/mou.h"
#include "platform/utext.h"

#include <deque>

namespace {

// Keeps a script of timed input in one sorted queue and plays it into the keyboard and mouse
// layers. The queuing calls each build an item and insert it by arrival time; the pump moves what
// is due into the key queue, the byte decoder or the mouse queue. When nothing is due, it sleeps
// through dos_sleep up to the nearest deadline and looks again. The script, its settings and the
// wait counters share one object, which enabling and disabling replace whole, so settings must
// follow the enable call.
enum ItemKind { ITEM_KEY, ITEM_BYTES, ITEM_MOUSE };

struct Item {
    ItemKind kind;
    uint64_t at;
    uint8_t ch, scan;
    uint16_t state;
    uint32_t uch;     // a key's code point beyond ASCII, else 0
    std::string bytes;
    MouEventInfo mouse;
};

struct HeadlessInput {
    bool enabled = false;
    std::deque<Item> items;
    int shift = -1;
    bool mouse_present = true;
    size_t waits = 0;
    size_t spent_waits = 0; // waits since the script ran out
    size_t spent_limit = HEADLESS_SPENT_WAITS;
};

HeadlessInput input;

void add(Item item)
{
    // Kept in arrival order; items of the same time stay in the order they were queued.
    auto pos = input.items.end();
    // The search runs from the back and stops at an equal time: with 0, 50 and 100 queued, a new
    // 50 lands between the old 50 and 100. take_due looks only at the front and relies on this
    // order.
    while (pos != input.items.begin() && (pos - 1)->at > item.at)
        --pos;
    input.items.insert(pos, std::move(item));
    input.spent_waits = 0;
}

} // namespace

void headless_input_enable()
{
    headless_install();
    input = HeadlessInput{};
    input.enabled = true;
    // Keys and mouse events left from an earlier script would otherwise still count as pending.
    kbd_reset_state();
    mou_reset_state();
}

void headless_input_disable()
{
    input = HeadlessInput{};
    kbd_reset_state();
    mou_reset_state();
}

bool headless_input_enabled() { return input.enabled; }

void headless_key(uint8_t ch, uint8_t scan, uint64_t at_ms, uint16_t state)
{
    Item it{};
    it.kind = ITEM_KEY;
    it.at = at_ms;
    it.ch = ch;
    it.scan = scan;
    it.state = state;
    add(std::move(it));
}

void headless_key_code(int code, uint64_t at_ms)
{
    // 65 queues the character 'A' with scan code 0, 233 goes in as KBD_CHAR_WIDE with its code
    // point in uch, and -59 becomes character 0 with scan code 59. Zero and values outside the
    // three ranges queue nothing.
    if (code > 0 && code < 0x80) {
        headless_key(static_cast<uint8_t>(code), 0, at_ms);
    } else if (code >= 0x80 && code <= 0x10FFFF) {
        Item it{};
        it.kind = ITEM_KEY;
        it.at = at_ms;
        it.ch = KBD_CHAR_WIDE;
        it.uch = static_cast<uint32_t>(code);
        add(std::move(it));
    } else if (code < 0 && code >= -255) {
        headless_key(0, static_cast<uint8_t>(-code), at_ms);
    }
}

void headless_type(const std::string &utf8, uint64_t at_ms)
{
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0;
        i += utext_next(utf8.data() + i, utf8.size() - i, &cp);
        if (cp < UTEXT_RAW_BASE)
            headless_key_code(static_cast<int>(cp), at_ms);
    }
}

void headless_bytes(const std::string &bytes, uint64_t at_ms)
{
    Item it{};
    it.kind = ITEM_BYTES;
    it.at = at_ms;
    it.bytes = bytes;
    add(std::move(it));
}

void headless_mouse(uint16_t fs, int row, int col, uint64_t at_ms)
{
    Item it{};
    it.kind = ITEM_MOUSE;
    it.at = at_ms;
    // The stamp keeps the low 32 bits of at_ms; a result of 0 is filled in by take_due.
    it.mouse = MouEventInfo{fs, static_cast<uint32_t>(at_ms), static_cast<int16_t>(row),
                            static_cast<int16_t>(col)};
    add(std::move(it));
}

void headless_set_shift(int state) { input.shift = state; }
int headless_shift() { return input.shift; }
void headless_set_mouse_present(bool present) { input.mouse_present = present; }
bool headless_mouse_present() { return input.mouse_present; }
size_t headless_input_waits() { return input.waits; }
void headless_set_spent_wait_limit(size_t waits) { input.spent_limit = waits; }
size_t headless_spent_wait_limit() { return input.spent_limit; }

size_t headless_input_pending()
{
    // A byte item counts as one here, however long it is, until it is fed to the decoder.
    return input.items.size() + kbd_queued() + static_cast<size_t>(mou_queued());
}

// Takes in the items due by now; true when there was one.
static bool take_due(uint64_t now)
{
    bool took = false;
    while (!input.items.empty() && input.items.front().at <= now) {
        Item it = std::move(input.items.front());
        input.items.pop_front();
        took = true;
        if (it.kind == ITEM_KEY) {
            // The key is stamped with the time it is taken in, which may be later than its at.
            kbd_queue_key(it.ch, it.scan, it.state, now, it.uch);
        } else if (it.kind == ITEM_BYTES) {
            kbd_feed_bytes(reinterpret_cast<const uint8_t *>(it.bytes.data()), it.bytes.size(),
                           now);
        } else {
            MouEventInfo ev = it.mouse;
            // A queued event never carries stamp 0: it gets the low 32 bits of now, or 1 when
            // those are 0 too.
            if (ev.time == 0)
                ev.time = static_cast<uint32_t>(now) ? static_cast<uint32_t>(now) : 1;
            mou_queue_event(ev);
        }
    }
    return took;
}

int headless_input_pump(int timeout_ms)
{
    if (!input.enabled)
        return -1;
    // Polls with timeout 0 are not counted. The spent count is tested before items are taken, so
    // the call that takes the last item is not charged; with a limit of 2, the third wait on an
    // empty script throws.
    if (timeout_ms != 0) {
        ++input.waits;
        if (input.items.empty() && ++input.spent_waits > input.spent_limit)
            throw HeadlessScriptSpent("the script ran out and the program kept waiting for input (" +
                                      std::to_string(input.spent_limit) + " waits)");
    }
    uint64_t now = dos_clock_ms();
    // Due bytes go in before the escape delay is tested, so the rest of a sequence arriving now
    // reaches the decoder first.
    bool took = take_due(now);
    int esc = kbd_feed_timeout(now);
    if (took || timeout_ms == 0)
        return 0;
    // Nothing came: sleep to the next arrival, the end of the escape delay or the timeout.
    uint64_t wait = UINT64_MAX;
    if (timeout_ms > 0)
        wait = static_cast<uint64_t>(timeout_ms);
    // The shortest deadline wins: a timeout of 500, an escape delay with 20 left and an item due
    // in 120 give a wait of 20.
    if (esc > 0 && static_cast<uint64_t>(esc) < wait)
        wait = static_cast<uint64_t>(esc);
    // The subtraction cannot wrap, because take_due has removed every item with at <= now.
    if (!input.items.empty() && input.items.front().at - now < wait)
        wait = input.items.front().at - now;
    if (wait == UINT64_MAX)
        return -1;
    // dos_sleep takes 32 bits, so a longer wait is cut to 0xFFFFFFFF ms and the caller has to pump
    // again. A return of 0 therefore does not promise that input came.
    dos_sleep(static_cast<uint32_t>(wait > 0xFFFFFFFFu ? 0xFFFFFFFFu : wait));
    now = dos_clock_ms();
    take_due(now);
    kbd_feed_timeout(now);
    return 0;
}
