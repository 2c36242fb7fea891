#pragma once
// Outcome of one store operation: done, failed silently, or failed with the
// message (Chinese and English) that the engineer is to see.
#include <QString>

struct StoreStatus {
    bool ok = true;
    QString zh; // Chinese text
    QString en; // English text; equals zh where the message has one text only

    static StoreStatus Ok() { return {}; }
    // Failure without a message (e.g. a section beyond the end of the job file).
    static StoreStatus Silent() { return {false, {}, {}}; }
    static StoreStatus Fail(QString zh, QString en) { return {false, std::move(zh), std::move(en)}; }
    // A message that has one text for both languages.
    static StoreStatus Fail(const QString& both) { return {false, both, both}; }

    bool HasMessage() const { return !zh.isEmpty() || !en.isEmpty(); }
    const QString& Text(int language) const { return language == 1 ? en : zh; }
    explicit operator bool() const { return ok; }
};
