# End-to-end tests: each script drives a real program in tmux. A script exits 77 when tmux
# is missing, which CTest reports as skipped.

# The script run with the HPFS program as e2e.NAME and with the FAT program as e2e.NAME.fat.
function(mervo_e2e_both_builds name timeout)
  add_test(NAME e2e.${name}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/${name}.sh $<TARGET_FILE:mervo-hpfs>)
  add_test(NAME e2e.${name}.fat
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/${name}.sh $<TARGET_FILE:mervo>)
  set_tests_properties(e2e.${name} e2e.${name}.fat
    PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${timeout})
endfunction()

# The terminal back end end to end: a small program draws a pop-up with a shadow in tmux.
add_executable(screen_demo e2e/screen_demo.cpp)
target_link_libraries(screen_demo PRIVATE mervo_core_hpfs)
mervo_warnings(screen_demo)
add_test(NAME e2e.screen_window
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/screen_window.sh $<TARGET_FILE:screen_demo>)
set_tests_properties(e2e.screen_window PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)

# The terminal keyboard end to end: tmux sends real keys to a demo that prints their codes.
add_executable(keys_demo e2e/keys_demo.cpp)
target_link_libraries(keys_demo PRIVATE mervo_core_hpfs)
mervo_warnings(keys_demo)
add_test(NAME e2e.keys
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/keys.sh $<TARGET_FILE:keys_demo>)
set_tests_properties(e2e.keys PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# The real program in tmux: start, leave the logo, move, enter and leave a directory,
# resize the window, exit through the main menu. The FAT build's names are 8.3 names split
# into name and extension.
mervo_e2e_both_builds(listview 120)

# The real program in tmux: three rows of commands run with one Enter.
mervo_e2e_both_builds(commands 120)

# The real program with the shipped profile: F11 shows a command's output, F12 opens the
# main menu in a subdirectory, Shift+F9 shows dotfiles, and Alt+F2 with --cd-file and the
# manual's shell function leaves the shell in the listed directory.
mervo_e2e_both_builds(profile_keys 120)
# The shipped file keys on names with blanks, accents, CJK and emoji (the HPFS build, which
# lists them as they are): F5 copies to D:\Backup through the dialog and asks before it
# replaces, F6 moves, F7 makes a directory, F8 erases, F3 and F4 reach PAGER and EDITOR, and
# a key pressed with a tagged row runs its own command for that row, not an older one.
add_test(NAME e2e.file_keys
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/file_keys.sh $<TARGET_FILE:mervo-hpfs>)
set_tests_properties(e2e.file_keys PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180)
# An archive walked in the real program: /EXP on a ZIP's row, into a subdirectory, Esc
# twice back to the directory with the cursor on the archive. Both builds.
foreach(prog mervo-hpfs mervo)
  add_test(NAME e2e.archive.${prog}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/archive.sh $<TARGET_FILE:${prog}>
            ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/archive/infozip_comment.zip)
  set_tests_properties(e2e.archive.${prog} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()
# A pattern found from the Files menu in the real program: the matching files of every
# directory, each with its own directory on the status line, and Esc back. Both builds.
foreach(prog mervo-hpfs mervo)
  add_test(NAME e2e.find.${prog}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/find.sh $<TARGET_FILE:${prog}>)
  set_tests_properties(e2e.find.${prog} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endforeach()

# Tagged files copied through the Files menu into a subdirectory, in tmux, in both builds.
mervo_e2e_both_builds(fileops 120)

# Read-only set through the attribute dialog (Alt+A) in tmux, in both builds: the row's
# attribute column and the file's mode change.
mervo_e2e_both_builds(attr 120)
# A new user's first minutes: the profile in ~/.config/mervo with the home on no drive, a
# malformed drive entry, odd names, a deep path, 3,000 files, the menus and the way out.
mervo_e2e_both_builds(first_run 180)

# The colour dialog end to end: the Default colour changed and saved, then found again in
# the colours tmux shows after a restart.
add_test(NAME e2e.colors
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/colors.sh $<TARGET_FILE:mervo-hpfs>)
set_tests_properties(e2e.colors PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# The same where the terminal shows 24-bit colour: the exact VGA colour.
add_test(NAME e2e.colors.truecolor
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/colors.sh $<TARGET_FILE:mervo-hpfs> truecolor)
set_tests_properties(e2e.colors.truecolor PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)

# The real program in tmux: the main menu's OS/2 Shell, a file made there, and the list
# back with it.
mervo_e2e_both_builds(shell 120)
# The real program in tmux: the main menu's Directory Tree, a move and Enter change the
# listed directory.
add_test(NAME e2e.tree
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/tree.sh $<TARGET_FILE:mervo-hpfs>)
set_tests_properties(e2e.tree PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# The installed programs in tmux with a fresh HOME: no warning, the shipped labels, F3 views.
add_test(NAME e2e.installed
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/installed.sh ${CMAKE_BINARY_DIR} mervo-hpfs)
set_tests_properties(e2e.installed PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
add_test(NAME e2e.installed.fat
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/installed.sh ${CMAKE_BINARY_DIR} mervo)
set_tests_properties(e2e.installed.fat PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# The Debian package unpacked into a scratch root: stripped programs, compressed manual
# pages, no empty folder, the Recommends, no lintian error, no test built for packaging.
add_test(NAME e2e.package COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/package.sh ${CMAKE_BINARY_DIR})
set_tests_properties(e2e.package PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
# The manual page, rendered as man shows it.
add_test(NAME e2e.manpage COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/manpage.sh ${CMAKE_SOURCE_DIR}/docs/man/mervo.1)
set_tests_properties(e2e.manpage PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)

# The real program in tmux on names beyond ASCII: rows aligned, F8 erases its own file.
mervo_e2e_both_builds(names 120)
