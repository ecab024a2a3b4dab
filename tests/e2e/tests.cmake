# End-to-end tests: each script drives a real program in tmux.
