// A temporary drive C: for the directory tree: the program's hooks installed, the headless
// screen, scripted input and the fake clock, and a cache directory of its own beside the
// drive, so that nothing is read from or written to the user's real cache.
#pragma once

#include "app/app.h"
#include "base/settings.h"
#include "base/start.h"
#include "filelist/entry.h"
#include "base/path.h"
#include "filelist/scan.h"
#include "platform/headless/hooks.h"
#include "platform/headless/input.h"
#include "platform/headless/screen.h"
#include "screen/color.h"
#include "screen/message.h"
#include "screen/mouse.h"
#include "screen/screen.h"
#include "support/temp_drive.h"
#include "tree/tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class TreeTest : public TempDriveTest {
protected:
    void SetUp() override
    {
        TempDriveTest::SetUp();
        cache = std::filesystem::path(root).parent_path().string() + "/cache-" +
                std::filesystem::path(root).filename().string();
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
        app_install_ops();
        headless_clock_enable(1000000);
        headless_input_enable();
        headless_set_shift(0);
        vio_use_headless(25, 80);
        scr = {};
        color_state.color_defaults = COLOR_BUILTIN;
        scr_init();
        msg_box_clear_last();
        start_state.cur_drive = 2;
        path_cur_dir(0, start_state.listed_dir);
        for (int i = 0; i < 8; ++i)
            start_state.start_stamp[i] = static_cast<uint8_t>(i + 1);
    }
    void TearDown() override
    {
        tree_reset_state();
        list_free();
        spec_clear();
        start_state_clear();
        mouse_close();
        headless_input_disable();
        headless_reset();
        std::filesystem::remove_all(cache);
        unsetenv("XDG_CACHE_HOME");
        TempDriveTest::TearDown();
    }

    // The tree as "level path" lines.
    static std::vector<std::string> nodes()
    {
        std::vector<std::string> out;
        for (const TreeNode *n = tree.tree_head; n; n = n->next)
            out.push_back(std::to_string(n->level) + " " + n->path);
        return out;
    }

    // `stem` and the number: built with snprintf, which GCC 12's Release build does not
    // misread as an overlapping copy.
    static std::string numbered(const char *stem, int n)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s%d", stem, n);
        return text;
    }

    // The host path of drive C:'s tree log.
    std::string log_file() const { return cache + "/mervo/" + tree_log_name(2); }

    std::string cache;
};
