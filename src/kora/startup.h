#pragma once
// Small rules of start-up and shutdown that the settings values follow.
#include "base/bilingualtext.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class CKoraApp;

// "LastWorkTime": the year, then month and day each as "/0%d" below 10, else "/%d".
QString FormatLastWorkTime(const QDate& date);
// "DocumentPath": the job file's folder, cut after its last separator, which stays.
QString DocumentPathOf(const QString& dataFile);
// How long a new process waits for the instance lock: a few seconds when it is
// the restart of a process that is still closing, else not at all. Clears the
// restart mark so that the program's own children do not inherit it.
int InstanceLockWaitMs();
// The single-instance lock's folder from now on: a data root given at start
// keeps its own lock; empty: the user's runtime folder.
void SetInstanceLockFolder(const QString& folder);
// A failed write of the settings at close is shown, once a run.
void ReportSettingsWrite(CKoraApp& app, bool ok);
// "LastLang" as a language: its leading number, 1 English; any other value is
// Chinese, the first run's language, so that no window mixes the two.
int LanguageFromSetting(const QString& lastLang);

// The line that says a start ended without a job file, and why: `notTaken`
// (when not empty) was not taken, and no other file was chosen.
BilingualText NotStartedText(const QString& notTaken);

// Why the file at `path` cannot be taken as a job data file, or nullopt: it
// cannot be read, it ends inside a section, its history count does not fit it,
// or every section it reaches is refused by that section's loader. An empty
// file is a new job file. Start-up writes nothing into a file refused here.
std::optional<BilingualText> JobFileProblem(const QString& path);

// A new job file whole: the pressure, gamma and depth sections with the values
// start-up gives a job file whose sections are empty, zero bytes before and
// between them.
std::vector<std::uint8_t> NewJobFileBytes();
