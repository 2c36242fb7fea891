#pragma once
// Drives the windows from the command line: --command ID and --script FILE in
// the order given, then --screenshot FILE (the main frame saved once idle,
// then the program quits). The lines of a script are in mainframe/uiscript.h.
//
// What windows offer so that scripts reach them:
// - the main frame's objectName is "CMainFrame"; each command is a QAction
//   child with objectName = its id in decimal and data() = the id; a slot
//   UpdateCommandUI(), when present, is run before a command's state is read;
// - status panes are QLabel children of the frame named by pane id ("130");
//   the frame's panes are widgets named "pane:0,0" .. "pane:0,3", "pane:1,0";
// - a dialog is a top-level widget (or a page shown inside one) whose
//   objectName is its class name; its controls are descendants named by their
//   resource id ("1066"; OK and Cancel "1" and "2");
// - a painted widget that shows rows offers them to `dump` with
//       Q_INVOKABLE QStringList DumpRows() const;
//   one string per row, its cells separated by tabs.
//
// Each step runs from the event loop, so a command or click whose handler runs
// a modal dialog goes on inside that dialog's loop: such a step is done when
// its handler returns or a new modal dialog shows. Dialogs are looked up when
// a step runs, the top modal one first. While a sheet import's bar
// ("SheetImportProgress") shows, the next step waits for it to go, unless it
// is on the bar itself (`click SheetImportProgress 2`, its Cancel).
//
// Output on stdout, one flushed line each, tabs, line breaks and carriage
// returns in texts written as \t, \n, \r, and '&' mnemonics of buttons and
// commands dropped:
//   DUMP<TAB>text                          edits, labels, spin boxes, sliders
//   DUMP<TAB>text<TAB>enabled<TAB>checked  buttons, check boxes, commands (0/1)
//   DUMP<TAB>index<TAB>text                combo boxes, tab widgets
//   DUMP<TAB>#<TAB>n then n lines DUMP<TAB>cell<TAB>...
//                                          lists, tables, trees (shown rows and
//                                          columns) and DumpRows()
// A failing step prints SCRIPT<TAB>line N<TAB>why on stderr (line 0 for the
// command line) and ends the event loop with status 3; nothing more runs.
#include <QStringList>

class QMainWindow;

// Call once the frame is shown, before or inside the event loop (UI thread);
// arguments as QCoreApplication::arguments(). Does nothing when the
// arguments hold none of the three options.
void StartUiScripts(QMainWindow* frame, const QStringList& arguments);
