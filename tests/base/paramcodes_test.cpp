/*
 * Tests the two-way vocabulary between numeric parameter codes and their Chinese and English
 * names, and the lookups built on it: display indices, label translation, parameter families,
 * probe sequence item codes and sequence-table names. Each test is a table of cases walked in a
 * loop, with the input traced on failure. Name-to-code lookups return 0 for any name they do not
 * accept, so 0 doubles as "no code".
 */
#include "base/paramcodes.h"

#include <gtest/gtest.h>

// A name shown for a code is not always the one accepted back: code 2 shows 温度 but takes 探管温度, and
// code 7 shows GTF but takes TF.
TEST(ParamCodes, VocabularyBothWays)
{
    // code, Chinese name, Chinese name accepted, English name, English name accepted
    const struct {
        int code;
        const char* nameCn;
        const char* acceptedCn;
        const char* nameEn;
        const char* acceptedEn;
    } cases[] = {
        {1, "井斜", "井斜", "Tilt", "Tilt"},
        {2, "温度", "探管温度", "Temperature", "Temperature"},
        {3, "方位", "方位", "Azimuth", "Azimuth"},
        {4, "重力高边", "重力高边", "GHS", "GHS"},
        {5, "磁性高边", "磁性高边", "MHS", "MHS"},
        {6, "地磁倾角", "地磁倾角", "DIP", "DIP"},
        {7, "重力工具面", "工具面", "GTF", "TF"},
        {9, "电池电压", "电池电压", "Voltage", "Voltage"},
        {10, "Gx", "Gx", "Gx", "Gx"},
        {11, "Gy", "Gy", "Gy", "Gy"},
        {12, "Gz", "Gz", "Gz", "Gz"},
        {13, "Mx", "Mx", "Mx", "Mx"},
        {14, "My", "My", "My", "My"},
        {15, "Mz", "Mz", "Mz", "Mz"},
        {16, "Gt", "Gt", "Gt", "Gt"},
        {17, "Mt", "Mt", "Mt", "Mt"},
        {18, "井斜(近)", "井斜(近)", "Tilt(near)", "Tilt(near)"},
        {19, "Gamma", "Gamma", "Gamma", "Gamma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GetParamNameCn(c.code), QString::fromUtf8(c.nameCn));
        EXPECT_EQ(GetParamNameEn(c.code), QString::fromUtf8(c.nameEn));
        EXPECT_EQ(GetParamCodeCn(QString::fromUtf8(c.acceptedCn)), c.code);
        EXPECT_EQ(GetParamCodeEn(QString::fromUtf8(c.acceptedEn)), c.code);
    }
    // Magnetic toolface is only ever decoded, never named in a table.
    EXPECT_EQ(GetParamNameCn(8), QStringLiteral("磁性工具面"));
    EXPECT_EQ(GetParamNameEn(8), QStringLiteral("MTF"));
}

TEST(ParamCodes, NamesThatGiveNoCode)
{
    // Both lookups are summed into one check. "tilt" shows the English match is case-sensitive,
    // and "井斜 " shows a trailing space is not trimmed.
    for (const char* name : {"温度", "重力工具面", "磁性工具面", "GTF", "MTF", "tilt", "", "井斜 "})
        EXPECT_EQ(GetParamCodeCn(QString::fromUtf8(name)) + GetParamCodeEn(QString::fromUtf8(name)), 0) << name;
}

TEST(ParamCodes, CodeZeroNamesTiltAndOutOfRangeIsEmpty)
{
    // Code 0 gets tilt's names like code 1, yet no name lookup can yield 0 as a real code, since 0
    // means no match.
    EXPECT_EQ(GetParamNameCn(0), QStringLiteral("井斜"));
    EXPECT_EQ(GetParamNameEn(0), QStringLiteral("Tilt"));
    // 20 is the first code past the last named one, 19.
    for (int code : {-1, 20, 255, 1 << 30, -(1 << 30)}) {
        EXPECT_TRUE(GetParamNameCn(code).isEmpty()) << code;
        EXPECT_TRUE(GetParamNameEn(code).isEmpty()) << code;
    }
}

// Names from 井斜 to Mt take indices 16 to 32 in table order; 磁性工具面 takes 146. Any other name,
// including empty and the valid 井斜(近) and Gamma, falls to 50. 参考值 has an index but no parameter
// code.
TEST(ParamCodes, DisplayIndex)
{
    const struct {
        const char* name;
        int index;
    } cases[] = {
        {"井斜", 16}, {"方位", 17}, {"重力工具面", 18}, {"重力高边", 19}, {"磁性高边", 20}, {"地磁倾角", 21},
        {"温度", 22}, {"电池电压", 23}, {"参考值", 24}, {"Gx", 25},        {"Mz", 30},      {"Gt", 31},
        {"Mt", 32},   {"磁性工具面", 146}, {"井斜(近)", 50}, {"Gamma", 50}, {"", 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetDisplayIndex(QString::fromUtf8(c.name)), c.index) << c.name;
}

TEST(ParamCodes, TranslatesChineseLabels)
{
    const struct {
        const char* cn;
        const char* en;
    } cases[] = {
        {"井斜", "Tilt"},      {"井斜(近)", "Tilt(near)"}, {"蹩钻时间", "Skip-slip time"},
        {"重力工具面", "GTF"}, {"磁性工具面", "MTF"},      {"重力高边", "GHS"},
        {"磁性高边", "MHS"},   {"方位", "Azimuth"},        {"地磁倾角", "DIP"},
        {"电池电压", "Voltage"},
        // not in the table: by the code's English name, else unchanged
        {"温度", "Temperature"}, {"Gx", "Gx"},             {"", ""}, {"其它", "其它"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateParamName(QString::fromUtf8(c.cn)), QString::fromUtf8(c.en)) << c.cn;
}

TEST(ParamCodes, FamiliesProbeItemsAndTableNames)
{
    using enum ParamFamily;
    // code, family, the probe's sequence item code (0: none), name in a sequence table
    const struct {
        int code;
        ParamFamily family;
        int item;
        const char* tableName;
    } cases[] = {
        {1, Inclination, 0x10, "井斜"},        {2, Other, 0x16, "探管温度"},
        {3, Azimuth, 0x11, "方位"},            {4, ToolfaceOrHighSide, 0x13, "重力高边"},
        {5, ToolfaceOrHighSide, 0x14, "磁性高边"}, {6, Other, 0x15, "地磁倾角"},
        {7, ToolfaceOrHighSide, 0x12, "工具面"}, {8, ToolfaceOrHighSide, 0, ""},
        {9, Other, 0x17, "电池电压"},          {10, Other, 0x19, "Gx"},
        {15, Other, 0x1E, "Mz"},               {16, Other, 0x1F, "Gt"},
        {17, Other, 0x20, "Mt"},               {18, Other, 0x18, "井斜(近)"},
        {19, Other, 0x32, "Gamma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ParamFamilyOf(c.code), c.family);
        // Unlike GetParamCodeCn, this lookup takes each code's shown Chinese name, such as 温度 for
        // 2 and 重力工具面 for 7.
        EXPECT_EQ(ParamCodeOfValueName(GetParamNameCn(c.code)), c.code);
        EXPECT_EQ(SequenceNameCn(c.code), QString::fromUtf8(c.tableName));
        // Code 8 has no probe item, and item 0 maps to no code, so that row skips this check.
        if (c.item != 0) {
            EXPECT_EQ(ParamCodeOfSequenceItem(c.item), c.code);
        }
    }
    // Code 0, despite naming tilt, belongs to no family and has no table name.
    for (int code : {0, -1, 20, 1 << 30}) {
        EXPECT_EQ(ParamFamilyOf(code), Other) << code;
        EXPECT_TRUE(SequenceNameCn(code).isEmpty()) << code;
    }
    // Items 0x21 to 0x31 lie between Mt's 0x20 and Gamma's 0x32 and give no code.
    for (int item : {0, 0x0F, 0x21, 0x31, 0x33, 0x7F, 0x90})
        EXPECT_EQ(ParamCodeOfSequenceItem(item), 0) << item;
    // Table names and English names are not the names of decoded values.
    for (const char* name : {"工具面", "探管温度", "GTF", "Azimuth", ""})
        EXPECT_EQ(ParamCodeOfValueName(QString::fromUtf8(name)), 0) << name;
}
