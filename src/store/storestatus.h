#pragma once
// Outcome of one store operation: done, failed silently, or failed with the
// message the engineer is to see; a done operation may carry a notice (bytes a
// reader could not use).
#include "base/bilingualtext.h"

struct StoreStatus {
    bool ok = true;
    BilingualText message; // empty when there is nothing to show
    BilingualText notice;  // done, with something to tell

    static StoreStatus Ok() { return {}; }
    // Failure without a message (e.g. a section beyond the end of the job file).
    static StoreStatus Silent() { return {false, {}, {}}; }
    static StoreStatus Fail(QString zh, QString en) { return {false, {std::move(zh), std::move(en)}, {}}; }
    // A message that has one text for both languages.
    static StoreStatus Fail(const QString& both) { return {false, BilingualText::ChineseOnly(both), {}}; }

    bool HasMessage() const { return !message.zh.isEmpty() || !message.en.isEmpty(); }
    bool HasNotice() const { return !notice.zh.isEmpty() || !notice.en.isEmpty(); }
    explicit operator bool() const { return ok; }
};
