// Whether a file the program reads its settings from can be trusted, and where the user's
// own configuration directory lies. A profile decides what Enter and the function keys
// run, so one that another user could have planted or changed is not read.
#pragma once

#include <string>
#include <vector>

// True when the file at the internal path `path` is a regular file owned by the user (or
// by root) that no one else may write: neither world-writable nor writable by a group
// other than the user's own private group. False when it is missing or cannot be queried.
bool dos_file_trusted(const char *path);

// The same rules for a file opened with crt_open, checked on the open file itself, so the
// file read is the file checked even when the name was replaced in between.
bool dos_open_file_trusted(int file);

// The internal path of the user's configuration directory, $XDG_CONFIG_HOME/mervo (else
// ~/.config/mervo), without a trailing backslash. With `create` the directory (and its
// parents) are made, with mode 0700, when missing. A directory under no mapped drive is
// reached through a drive of its own that nothing else shows. Empty when there is no
// home, or the directory is missing and not to be made, or cannot be made.
std::string dos_config_dir(bool create);

// The places of the profile shared by every user, searched after the user's own: each
// directory of $XDG_CONFIG_DIRS (default /etc/xdg) with "/mervo" added, in order. Host paths,
// not checked for existence.
std::vector<std::string> dos_shared_config_dirs();

// The directories that may hold the files shipped with the program, in search order:
// share/mervo beside the program's directory (an installed tree, or a build tree made in
// the source tree), share/mervo inside the program's directory (any build tree), then the
// data directory the program was built to be installed into. Host paths.
std::vector<std::string> dos_data_dirs();

// Replaces what dos_data_dirs returns (tests; nullptr restores the real directories).
void dos_set_data_dirs(const std::vector<std::string> *dirs);

// The internal path of the host directory `host`: through the drive that holds it, else
// through the configuration drive, which is then mapped onto it. Empty when `host` is not
// an existing directory.
std::string dos_reach_dir(const std::string &host);

// How a path from dos_config_dir is shown to the user: the host path for one on the
// configuration's own drive, the path itself otherwise.
std::string dos_shown_path(const std::string &path);

// Takes the write permission of group and others from the file at the internal path
// `path`, so that dos_file_trusted accepts it whatever the umask. Returns 0 or errno.
[[nodiscard]] int dos_make_private(const char *path);

// Puts the file at internal path `from` in the place of `to` in one step, replacing `to`
// when it exists (both in one directory). Returns 0 or errno.
[[nodiscard]] int dos_replace_file(const char *from, const char *to);
