// The list-view state of listings. The row texts and the status line are the list
// layout's (layout.h).
#include "filelist/view.h"

ListView list_view;

void list_view_reset_state()
{
    list_view = {};
}

void list_view_home()
{
    list_view.top = 1;
    list_view.row = 1;
    list_view.fill = 1;
}
