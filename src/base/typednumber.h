#pragma once
// A number the engineer typed into an edit. The whole text must be one number in
// the C locale (blanks around it aside): a decimal comma, a unit after the digits,
// "inf", "nan" or an empty edit are no number, so junk is refused with a word and
// never stored as 0 or as its leading digits.
#include "base/bilingualtext.h"

#include <QString>
#include <optional>

// A finite double; nothing otherwise.
std::optional<double> TypedNumber(const QString& text);
// A number that is also finite as a float (the members most edits fill are floats).
std::optional<float> TypedFloat(const QString& text);
// A whole number within int's range ("12", "-3", "+7"; not "12.5" or "1e3").
std::optional<int> TypedInteger(const QString& text);

// The refusal naming the field and what was typed, in both languages:
// 剩余长度：“abc”不是数字，请重新输入！ / Remaining length: "abc" is not a number; please re-enter!
BilingualText NotANumberText(const BilingualText& field, const QString& typed);
// The same for a field that takes whole numbers only.
BilingualText NotAWholeNumberText(const BilingualText& field, const QString& typed);
// A number the field does not take, with why (`why` completes "FIELD: "TYPED" ..."):
// 井眼深：“1e30”超出任何井的深度（±20000 米），请重新输入！ /
// Hole depth: "1e30" is beyond any well (±20000 m); please re-enter!
BilingualText OutOfRangeText(const BilingualText& field, const QString& typed, const BilingualText& why);
// A number outside the range the field takes:
// 伽马管编号：“70000”不在0到65535之间，请重新输入！ / Probe number: "70000" is not from 0 to 65535; please re-enter!
BilingualText OutOfRangeText(const BilingualText& field, const QString& typed, int lo, int hi);

// One field of a dialog: its name and its text. A dialog checks every field
// (TypedNumber and friends, then its ranges) before it takes any of them.
struct TypedField {
    BilingualText name;
    QString text;

    std::optional<double> Number() const { return TypedNumber(text); }
    std::optional<float> Float() const { return TypedFloat(text); }
    std::optional<int> Integer() const { return TypedInteger(text); }
    BilingualText NotANumber() const { return NotANumberText(name, text); }
    BilingualText NotAWholeNumber() const { return NotAWholeNumberText(name, text); }
    // A whole number from lo to hi; nothing otherwise, with `refusal` saying why:
    // text that is no number, a number outside the range (also one too long for
    // an int) by `outOfRange` when given, else by OutOfRangeText, and one inside
    // it that is not written as a whole number ("12.5", "1e3").
    std::optional<int> IntegerIn(int lo, int hi, BilingualText& refusal,
                                 const BilingualText* outOfRange = nullptr) const;
};
