// The reset of the file list's whole state: every module record of src/filelist put back
// to its start values, with what they own freed.
#pragma once

// Frees the entry list, the SpecList and the progress box, and puts the list view, the
// layout, the scan, the search, the sort and the matcher back to their start values. The
// operation tables stay as they are filled. Not to be called while a listing or a command
// runs.
void filelist_reset_state();
