// The fixture of the dialogue tests: a fresh headless screen, scripted input on the fake
// clock, no mouse unless a test opens one, and golden files under tests/golden/menu/.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A fresh screen of the size given (the screen model is rebuilt for it).
    void use_screen(int rows, int cols);
    // Opens the headless mouse as the start-up code does.
    void open_mouse();
    // Queues key codes arriving one after the other, each `step_ms` after the previous one
    // (the first `step_ms` from now), so none of them counts as typed ahead.
    void keys(const std::vector<int> &codes, uint64_t step_ms = 10);
    // Queues the characters of a UTF-8 text as keys (their code points), as keys() does.
    void type(const std::string &text, uint64_t step_ms = 10);
    // Beeps rung since the test began (or since mark_beeps).
    uint32_t beeps() const;
    void mark_beeps();
    // One screen row as text, blanks kept.
    static std::string row_text(int row);

    uint32_t beeps_at_start = 0;
    uint64_t next_at = 0;
};

// Compares `actual` with tests/golden/menu/<name>.txt (written instead with
// MERVO_UPDATE_GOLDEN=1).
::testing::AssertionResult matches_menu_golden(const std::string &name, const std::string &actual);
