/*
 * Keeps the parameter vocabulary in constant tables, where the code table is indexed by code minus
 * one, and answers every lookup by a linear search. CodeOf and NameOf take a pointer to the
 * ParamNames member they should read, so one loop serves all four name columns. Display indexes
 * come from a separate list. English labels come from a translation table, which is checked before
 * the code table.
 */
#include "base/paramcodes.h"

#include <array>

namespace {

// There is one row per code. The accepted columns are compared against in name-to-code lookups,
// and the name columns are what code-to-name lookups return. A null accepted column, as in row 8,
// means no name leads to that code.
struct ParamNames {
    const char* nameCn;     // code to name, Chinese
    const char* acceptedCn; // name to code, Chinese (nullptr: none)
    const char* nameEn;
    const char* acceptedEn;
    // A value of 0 here means "none"; ParamCodeOfSequenceItem depends on screening 0 out.
    int sequenceItem;       // the probe's item code (0: none)
    ParamFamily family;
};

using enum ParamFamily;

// Index i holds code i + 1.
constexpr std::array<ParamNames, kParamCodeMax> kParams{{
    {"井斜", "井斜", "Tilt", "Tilt", 0x10, Inclination},
    {"温度", "探管温度", "Temperature", "Temperature", 0x16, Other},
    {"方位", "方位", "Azimuth", "Azimuth", 0x11, Azimuth},
    {"重力高边", "重力高边", "GHS", "GHS", 0x13, ToolfaceOrHighSide},
    {"磁性高边", "磁性高边", "MHS", "MHS", 0x14, ToolfaceOrHighSide},
    {"地磁倾角", "地磁倾角", "DIP", "DIP", 0x15, Other},
    {"重力工具面", "工具面", "GTF", "TF", 0x12, ToolfaceOrHighSide},
    {"磁性工具面", nullptr, "MTF", nullptr, 0, ToolfaceOrHighSide},
    {"电池电压", "电池电压", "Voltage", "Voltage", 0x17, Other},
    {"Gx", "Gx", "Gx", "Gx", 0x19, Other},
    {"Gy", "Gy", "Gy", "Gy", 0x1A, Other},
    {"Gz", "Gz", "Gz", "Gz", 0x1B, Other},
    {"Mx", "Mx", "Mx", "Mx", 0x1C, Other},
    {"My", "My", "My", "My", 0x1D, Other},
    {"Mz", "Mz", "Mz", "Mz", 0x1E, Other},
    {"Gt", "Gt", "Gt", "Gt", 0x1F, Other},
    {"Mt", "Mt", "Mt", "Mt", 0x20, Other},
    {"井斜(近)", "井斜(近)", "Tilt(near)", "Tilt(near)", 0x18, Other},
    {"Gamma", "Gamma", "Gamma", "Gamma", 0x32, Other},
}};

// Display index 16 + position; "磁性工具面" and unknown names apart.
constexpr std::array kDisplayNames{"井斜", "方位", "重力工具面", "重力高边", "磁性高边", "地磁倾角",
                                   "温度", "电池电压", "参考值",   "Gx",       "Gy",       "Gz",
                                   "Mx",   "My",   "Mz",         "Gt",       "Mt"};
// The index is the base plus the position in the list: "方位" is at position 1 and gets 17. "磁性工具面"
// is not in the list and is handled apart.
constexpr int kDisplayIndexBase = 16;
constexpr int kDisplayIndexMagneticToolface = 146;
constexpr int kDisplayIndexUnknown = 50;

struct Translation {
    const char* cn;
    const char* en;
};
// Some entries, such as "蹩钻时间", have no code row, so only this table translates them.
constexpr std::array<Translation, 10> kTranslations{{
    {"井斜", "Tilt"},
    {"井斜(近)", "Tilt(near)"},
    {"蹩钻时间", "Skip-slip time"},
    {"重力工具面", "GTF"},
    {"磁性工具面", "MTF"},
    {"重力高边", "GHS"},
    {"磁性高边", "MHS"},
    {"方位", "Azimuth"},
    {"地磁倾角", "DIP"},
    {"电池电压", "Voltage"},
}};

// The comparison is exact, and the first row to match wins, so a name accepted by two rows gives
// the lower code. For example, "工具面" matches row index 6 and gives code 7.
int CodeOf(const QString& name, const char* ParamNames::*accepted)
{
    for (std::size_t i = 0; i < kParams.size(); ++i) {
        const char* candidate = kParams[i].*accepted;
        if (candidate && name == QString::fromUtf8(candidate))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

QString NameOf(int code, const char* ParamNames::*name)
{
    // Code 0 is read as code 1, so GetParamNameCn(0) gives "井斜"; negative codes and codes above 19
    // give an empty name.
    if (code == 0)
        code = 1;
    if (code < 1 || code > kParamCodeMax)
        return {};
    const char* text = kParams[static_cast<std::size_t>(code - 1)].*name;
    // A null column gives an empty string.
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

int GetParamCodeCn(const QString& name) { return CodeOf(name, &ParamNames::acceptedCn); }
int GetParamCodeEn(const QString& name) { return CodeOf(name, &ParamNames::acceptedEn); }
QString GetParamNameCn(int code) { return NameOf(code, &ParamNames::nameCn); }
QString GetParamNameEn(int code) { return NameOf(code, &ParamNames::nameEn); }

ParamFamily ParamFamilyOf(int code)
{
    // Unlike NameOf, code 0 is not read as code 1 here; it gives Other.
    if (code < 1 || code > kParamCodeMax)
        return Other;
    return kParams[static_cast<std::size_t>(code - 1)].family;
}

// This searches the name column, so "温度" gives 2, while the accepted name "探管温度" does not match.
int ParamCodeOfValueName(const QString& nameCn) { return CodeOf(nameCn, &ParamNames::nameCn); }

int ParamCodeOfSequenceItem(int item)
{
    // Returning early is needed because row 8 stores 0 as its item; without it, item 0 would give
    // code 8.
    if (item == 0)
        return 0;
    for (std::size_t i = 0; i < kParams.size(); ++i)
        if (kParams[i].sequenceItem == item)
            return static_cast<int>(i) + 1;
    return 0;
}

// Code 0 gives empty here instead of NameOf's reading as code 1. Code 8 also gives empty, because
// its accepted column is null.
QString SequenceNameCn(int code) { return code == 0 ? QString() : NameOf(code, &ParamNames::acceptedCn); }

int GetDisplayIndex(const QString& nameCn)
{
    for (std::size_t i = 0; i < kDisplayNames.size(); ++i)
        if (nameCn == QString::fromUtf8(kDisplayNames[i]))
            return kDisplayIndexBase + static_cast<int>(i);
    // This is checked only after the list fails to match.
    if (nameCn == QStringLiteral("磁性工具面"))
        return kDisplayIndexMagneticToolface;
    return kDisplayIndexUnknown;
}

QString TranslateParamName(const QString& nameCn)
{
    for (const auto& t : kTranslations)
        if (nameCn == QString::fromUtf8(t.cn))
            return QString::fromUtf8(t.en);
    // Any other name a value carries (the temperature) by its code's English name.
    for (const ParamNames& p : kParams)
        if (nameCn == QString::fromUtf8(p.nameCn))
            return QString::fromUtf8(p.nameEn);
    // A name no table knows comes back as it was given.
    return nameCn;
}
