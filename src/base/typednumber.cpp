/*
 * Turns the text of an edit into a checked number and words the refusal, in both languages, when
 * it is not one. TypedFloat and TypedInteger narrow TypedNumber's reading. The refusal builders
 * quote a trimmed, shortened copy of what was typed. TypedField::IntegerIn chooses which refusal
 * fits a field that failed as a whole number.
 */
#include "base/typednumber.h"

#include <cmath>
#include <limits>

std::optional<double> TypedNumber(const QString& text)
{
    // QString's conversion is the C locale's whatever the process locale, and it
    // takes only the whole text: "9,3" and "9.3m" fail rather than read as 9.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // A result that is not finite is refused even when the conversion itself reports success.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<float> TypedFloat(const QString& text)
{
    const std::optional<double> v = TypedNumber(text);
    // The check is done in double before the cast: 1e39 passes TypedNumber but would turn into
    // infinity as a float, so it is refused here.
    if (!v || std::fabs(*v) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(*v);
}

std::optional<int> TypedInteger(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

namespace
{
QString Shown(const QString& typed)
{
    // A long paste would make the box unreadable; the start says enough.
    const QString t = typed.trimmed();
    // A 50-character paste shows its first 40 QString characters and an ellipsis, while 40 or
    // fewer are shown whole.
    return t.size() > 40 ? t.left(40) + QStringLiteral("…") : t;
}
} // namespace

BilingualText NotANumberText(const BilingualText& field, const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return {QStringLiteral("%1：没有输入数字，请重新输入！").arg(field.zh),
                QStringLiteral("%1: no number was entered; please re-enter!").arg(field.en)};
    return {QStringLiteral("%1：“%2”不是数字，请重新输入！").arg(field.zh, Shown(typed)),
            QStringLiteral("%1: \"%2\" is not a number; please re-enter!").arg(field.en, Shown(typed))};
}

BilingualText NotAWholeNumberText(const BilingualText& field, const QString& typed)
{
    // Blank text is no number at all, so it gets the "no number was entered" wording rather than
    // "not a whole number".
    if (typed.trimmed().isEmpty())
        return NotANumberText(field, typed);
    return {QStringLiteral("%1：“%2”不是整数，请重新输入！").arg(field.zh, Shown(typed)),
            QStringLiteral("%1: \"%2\" is not a whole number; please re-enter!").arg(field.en, Shown(typed))};
}

BilingualText OutOfRangeText(const BilingualText& field, const QString& typed, const BilingualText& why)
{
    return {QStringLiteral("%1：“%2”%3，请重新输入！").arg(field.zh, Shown(typed), why.zh),
            QStringLiteral("%1: \"%2\" %3; please re-enter!").arg(field.en, Shown(typed), why.en)};
}

BilingualText OutOfRangeText(const BilingualText& field, const QString& typed, int lo, int hi)
{
    const QString from = QString::number(lo);
    const QString to = QString::number(hi);
    return OutOfRangeText(field, typed,
                          {QStringLiteral("不在%1到%2之间").arg(from, to), QStringLiteral("is not from %1 to %2").arg(from, to)});
}

std::optional<int> TypedField::IntegerIn(int lo, int hi, BilingualText& refusal, const BilingualText* outOfRange) const
{
    if (const std::optional<int> v = Integer(); v && *v >= lo && *v <= hi)
        return v;
    // The text is read again as a double to choose the refusal. "abc" is no number. With hi 65535,
    // "70000" and "99999999999" are out of range. "12.5" inside the range is not a whole number.
    const std::optional<double> n = Number();
    if (!n)
        refusal = NotANumber();
    else if (*n < lo || *n > hi)
        refusal = outOfRange ? *outOfRange : OutOfRangeText(name, text, lo, hi);
    else
        refusal = NotAWholeNumber();
    return std::nullopt;
}
