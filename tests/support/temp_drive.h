// A test fixture that makes a fresh temporary directory, maps it as drive C: (and more
// drives on request), makes it the current directory, and removes it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

class TempDriveTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Maps another fresh directory as drive `letter` (with the map rebuilt) and returns its
    // host path. Must be called before the drives are used.
    std::string add_drive(char letter, const std::string &label = "");

    // A fresh directory that no drive maps (removed afterwards), for places the program
    // must reach by host path.
    std::string outside_dir();

    // Host path of a path relative to drive C:'s root.
    std::string host(const std::string &rel) const;

    // Makes a file (and its parent directories) under C:'s root.
    void make_file(const std::string &rel, const std::string &content = "");
    void make_dir(const std::string &rel);
    // Makes `levels` nested directories D0000001\D0000002\... below C:'s root, for paths
    // near the length limit ("C:\" and 9 characters a level, less one). Returns the internal
    // path; `rel` receives the host path relative to the root.
    std::string make_deep_dirs(int levels, std::string *rel);
    bool exists(const std::string &rel) const;
    std::string read_file(const std::string &rel) const;

    // Rebuilds the drive map from the drives made so far.
    void remap();

    std::string root;        // host root of drive C:
    std::string drive_spec;  // the MERVO_DRIVES value in use
    std::string saved_cwd;
};
