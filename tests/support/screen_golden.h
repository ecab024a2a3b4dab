// Golden files: compares a text (most often the headless screen's dump) with a file under
// tests/golden/. With MERVO_UPDATE_GOLDEN=1 in the environment the file is written instead,
// for review like code.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Succeeds when `actual` equals tests/golden/<name>.txt (name like "menu/main_menu").
::testing::AssertionResult text_matches_golden(const std::string &name, const std::string &actual);

// Succeeds when the screen's dump (with attributes when asked) equals tests/golden/<name>.txt.
::testing::AssertionResult screen_matches_golden(const std::string &name, bool attributes = false);
