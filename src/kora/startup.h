#pragma once
// Small rules of start-up and shutdown that the settings values follow.
#include <QDate>
#include <QString>

// "LastWorkTime": the year, then month and day each as "/0%d" below 10, else "/%d".
QString FormatLastWorkTime(const QDate& date);
// "DocumentPath": the job file's folder, cut after its last separator, which stays.
QString DocumentPathOf(const QString& dataFile);
// How long a new process waits for the instance lock: a few seconds when it is
// the restart of a process that is still closing, else not at all. Clears the
// restart mark so that the program's own children do not inherit it.
int InstanceLockWaitMs();
// "LastLang" as a language: its leading number, 1 English; any other value is
// Chinese, the first run's language, so that no window mixes the two.
int LanguageFromSetting(const QString& lastLang);
