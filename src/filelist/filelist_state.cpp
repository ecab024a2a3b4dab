// The reset of the file list's whole state.
#include "filelist/filelist_state.h"

#include "filelist/entry.h"
#include "filelist/find.h"
#include "filelist/layout.h"
#include "filelist/listview.h"
#include "filelist/scan.h"
#include "filelist/sort.h"
#include "filelist/view.h"
#include "filelist/wild.h"

// Runs the modules' own resets one after another, holding no state and checking no result.
void filelist_reset_state()
{
    scan_reset_state();
    // Pointers to entries, names or specification nodes taken earlier dangle from here on.
    entry_reset_state();
    // This also forgets the last search text, so the next search dialog opens with an empty field.
    find_reset_state();
    sort_reset_state();
    wild_reset_state();
    list_layout_reset_state();
    list_main_reset_state();
    list_view_reset_state();
}
