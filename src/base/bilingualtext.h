#pragma once
// One user-visible text in both languages; the language flag picks one when
// the text is shown. Core results carry these; windows decide how to show them.
#include <QString>

struct BilingualText {
    QString zh; // Chinese
    QString en; // English

    // language: 0 Chinese, anything else English.
    const QString& For(int language) const { return language == 0 ? zh : en; }
    // A text the program has in Chinese only, shown so in both languages.
    static BilingualText ChineseOnly(const QString& text) { return {text, text}; }

    friend bool operator==(const BilingualText&, const BilingualText&) = default;
};

// The text with a detail after it, "TEXT（DETAIL）" / "TEXT (DETAIL)": why it
// happened, or a library's own words.
inline BilingualText WithDetail(const BilingualText& text, const BilingualText& detail)
{
    return {text.zh + QStringLiteral("（") + detail.zh + QStringLiteral("）"),
            text.en + QStringLiteral(" (") + detail.en + QStringLiteral(")")};
}
