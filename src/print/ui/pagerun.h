#pragma once
// Prints a document's pages one at a time. In the program each page is painted
// from the event loop behind a progress dialog with Cancel, so that the windows
// keep answering during a long print and the program's quit (SIGINT, SIGTERM)
// ends the print between two pages. Without a widget application (the tool)
// the pages run straight on.
#include <functional>

enum class PageRunEnd {
    Done,      // every page painted
    Failed,    // a page could not be painted (said by the page)
    Cancelled, // the progress dialog's Cancel
    Quit,      // the program is ending
};

// page(i) paints page i (0-based) and returns false when it failed.
PageRunEnd RunPages(int count, int language, const std::function<bool(int)>& page);
