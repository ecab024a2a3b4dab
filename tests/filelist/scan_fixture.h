// A temporary drive with the scan state, the settings and the list reset, and helpers
// that read the listing back.
#pragma once

#include "app/app.h"
#include "app/start.h"
#include "base/path.h"
#include "base/settings.h"
#include "filelist/entry.h"
#include "filelist/filelist_state.h"
#include "filelist/scan.h"
#include "platform/headless/hooks.h"
#include "screen/message.h"
#include "support/entries.h"
#include "support/temp_drive.h"
#include "tree/tree.h"

#include <string>
#include <vector>

class ScanTest : public TempDriveTest {
protected:
    void SetUp() override
    {
        TempDriveTest::SetUp();
        // A drive change drops the tree through scan_ops, as in the program.
        app_install_ops();
        // Message boxes time themselves on the fake clock, so a test never waits.
        headless_clock_enable(1000000);
        msg_box_clear_last();
        start_state.cur_drive = 2;
        path_cur_dir(0, start_state.listed_dir);
    }
    void TearDown() override
    {
        filelist_reset_state();
        tree_free();
        start_state_clear();
        settings = Settings{};
        TempDriveTest::TearDown();
    }

    // Lists the current directory with "*.*" (or the specifications given).
    void list_dir(std::vector<std::string> specs = {"*.*"})
    {
        spec_clear();
        for (const auto &s : specs)
            spec_add(1, s.c_str());
        scan_listing(0);
    }

    // The names of entries 1 to `last`, "-" for a removed slot.
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (int16_t i = 1; i <= entry_list.last; ++i) {
            const FileEntry &e = entry_list.entries[i];
            out.push_back(e.mark == MARK_REMOVED || !e.name ? "-" : e.name);
        }
        return out;
    }

};
