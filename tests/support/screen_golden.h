// Golden screens: compares the headless screen's text dump with a file under
// tests/golden/screen/. With MERVO_UPDATE_GOLDEN=1 in the environment the file is written
// instead, for review like code.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Succeeds when the dump (with attributes when asked) equals tests/golden/screen/<name>.txt.
::testing::AssertionResult screen_matches_golden(const std::string &name, bool attributes = false);
