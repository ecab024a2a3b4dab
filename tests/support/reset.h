// One reset of everything a test may have changed: every module's state, from the platform
// up, and the headless back end's hooks.
#pragma once

// Puts the whole program back to the state of a fresh process (the drive map of the last
// dos_init stays). TempDriveTest::SetUp calls it first, so every test on a drive starts
// from it; a fixture sets only what differs.
void test_reset_all();
