// The fixture of the colour and key dialog tests: the dialog fixture with the colour table
// and key map saved and restored around each test, a stand-in for the configuration file
// that counts saves and reloads (and can fail a save), and the screens the dialogs showed
// each time they waited for input.
#pragma once

#include "screen/dialog_fixture.h"

#include "screen/color.h"
#include "screen/keymap.h"

#include <cstdint>
#include <string>
#include <vector>

class DialogsTest : public DialogTest {
public:
    // The hooks the fixture installs.
    static void note_wait();
    static int fake_save(int reset_keys);
    static void fake_reload();

    // A dialog waiting for input this often has not ended with its script: the hook throws
    // DialogSpun, so the test fails instead of spinning.
    static constexpr size_t MAX_WAITS = 5000;
    struct DialogSpun {};

protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a dialog, failing the test (result -1) when it exceeds MAX_WAITS input waits.
    static int bounded(int (*dialog)());

    // The screen at each input wait of a dialog: its dump with attributes, and each row's
    // characters (code page 437) and attributes.
    struct Snapshot {
        std::string dump;
        std::vector<std::string> rows;
        std::vector<std::vector<uint8_t>> attrs;
        // The text of `width` cells from (row, col), and their attribute when all share one
        // (else -1).
        std::string text(int row, int col, int width) const;
        int attr(int row, int col, int width) const;
        // The last row: the message line, or a dialog's status line.
        const std::string &last_row() const { return rows.back(); }
    };
    static std::vector<Snapshot> waits;
    // Saves and reloads asked for, the error a save is to fail with (0: success), and the
    // screen the save saw.
    static int saves;
    static int reloads;
    static int save_error;
    static std::string screen_at_save;

    ColorTable saved_table = {};
    ColorDefaults saved_defaults = {};
    KeyMap saved_keys = {};
};

// Compares `actual` with tests/golden/dialogs/<name>.txt.
::testing::AssertionResult matches_dialog_golden(const std::string &name, const std::string &actual);
