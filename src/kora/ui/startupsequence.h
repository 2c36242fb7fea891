#pragma once
// The program's start-up around its main window, and the values it writes at
// close. The decisions live in CKoraApp (kora/koraapp_startup.cpp); this class
// supplies the dialogs and the window.
//
//   BeforeWindow: language from the settings (--lang overrides), Qt's Chinese
//                 texts, the single-instance lock
//   AfterWindow:  (the main frame is up) theApp's file chooser, default tables, the job-file
//                 choice, the job file's sections, the frame's title "%s-HXMWD"
//   AfterWindow also opens the message and gamma databases; AtClose and the
//   destructor close them (before Qt's application object goes).
//   AtClose:      "DatFilePathName", "IniFilePathName", "DocumentPath",
//                 "LastWorkTime", "LastLang", unless the main frame's closing
//                 already wrote them
#include "base/filechooser.h"

#include <QMainWindow>
#include <QTranslator>
#include <memory>
#include <optional>

class StartupSequence {
public:
    StartupSequence() = default;
    StartupSequence(const StartupSequence&) = delete;
    StartupSequence& operator=(const StartupSequence&) = delete;
    // Takes its file chooser back from theApp.
    ~StartupSequence();

    // false: another instance runs (shown); the program ends.
    bool BeforeWindow(std::optional<int> languageOverride);
    // false: the engineer cancelled the job-file choice; the program ends with code 0.
    bool AfterWindow(QMainWindow& mainFrame);
    // `frameClosed`: the main frame's closing ran and wrote the values itself.
    void AtClose(bool frameClosed = false);

private:
    static void CloseDatabases();
    std::unique_ptr<IFileChooser> m_chooser;
    QTranslator m_qtTranslator;
    bool m_running = false;
};
