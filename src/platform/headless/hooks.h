// Test hooks of the headless back end: a fake clock and wall-clock time, injected
// file-system answers and write faults. The real back end never sets any of them.
#pragma once

#include <cstdint>
#include <string>

// The fake monotonic clock: once enabled, dos_clock_ms returns it, and dos_sleep (and any
// timed wait of the platform) advances it instead of sleeping.
void headless_clock_enable(uint64_t start_ms);
void headless_clock_advance(uint64_t ms);
void headless_clock_disable();
bool headless_clock_enabled();

// Resets every hook to the real behaviour.
void headless_reset();
