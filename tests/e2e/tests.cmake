# End-to-end tests: each script drives a real program in tmux. A script exits 77 when tmux
# is missing, which CTest reports as skipped.
include(e2e/screen.cmake OPTIONAL)
include(e2e/keys.cmake OPTIONAL)
include(e2e/listview.cmake OPTIONAL)
include(e2e/fileops.cmake OPTIONAL)
