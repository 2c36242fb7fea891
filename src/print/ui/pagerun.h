#pragma once
// Prints a document's pages one at a time. In the program each page is painted
// from the event loop behind a progress dialog with Cancel, so that the windows
// keep answering during a long print and the program's quit (SIGINT, SIGTERM)
// ends the print between two pages. Without a widget application (the tool)
// the pages run straight on.
#include <QString>
#include <functional>

struct BilingualText;
class PageDevice;

enum class PageRunEnd {
    Done,      // every page painted
    Failed,    // a page could not be painted (said by the page)
    Cancelled, // the progress dialog's Cancel
    Quit,      // the program is ending
};

// page(i) paints page i (0-based) and returns false when it failed.
PageRunEnd RunPages(int count, int language, const std::function<bool(int)>& page);

// How the print of a report ended.
enum class PrintEnd {
    Printed,
    Refused,  // settings or data the page cannot lay out (said)
    Declined, // the page question answered No
    Stopped,  // cancelled, or the program ends: the document is abandoned
    Failed,   // the printer could not start the document or a page (said)
};

// A print of more pages than this is asked for first (default No).
constexpr int kAskAbovePages = 300;

// The whole document of a report on the printer of `device`: a document of
// more than kAskAbovePages pages is asked first with `question`; then the
// document `name` is started and page(i) paints page i (0-based) on the
// device's painter, one page at a time (RunPages). A document that ends before
// its last page is abandoned, so a file printer leaves no partial file.
// Failures of the printer are said in the program's language.
PrintEnd PrintDocument(PageDevice& device, const QString& name, int count, const BilingualText& question,
                       const std::function<void(int)>& page);
