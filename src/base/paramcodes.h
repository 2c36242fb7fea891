#pragma once
// The measurement vocabulary: parameter codes 1 to 19 with their Chinese and
// English names, the driller's-display index and the English labels of
// Chinese names. Code 0 names code 1, as the decoded values expect; any other
// code outside 1..19 has an empty name.
#include <QString>

constexpr int kParamCodeMax = 19;

// Name to code: the names of the sequence tables ("工具面", "探管温度", "TF");
// exact comparison; 0 for an unknown name.
int GetParamCodeCn(const QString& name);
int GetParamCodeEn(const QString& name);

// Code to name: the names of decoded values ("重力工具面", "温度", "GTF").
QString GetParamNameCn(int code);
QString GetParamNameEn(int code);

// The families whose values the system settings correct: toolfaces and high
// sides by the tool offsets, azimuth by the declination; the survey station
// keeps inclination and azimuth. Near-bit inclination is none of them, and so
// is any code outside 1..19 (code 0 too).
enum class ParamFamily { Other, Inclination, Azimuth, ToolfaceOrHighSide };
ParamFamily ParamFamilyOf(int code);
// The code of a decoded value's Chinese name (the names GetParamNameCn gives); 0 for any other.
int ParamCodeOfValueName(const QString& nameCn);

// The probe's sequence item codes (0x10 inclination ... 0x32 gamma, the verify
// bit removed) as parameter codes; 0 for an item the probe has no code for.
int ParamCodeOfSequenceItem(int item);
// The Chinese name under which a sequence table holds a code ("工具面",
// "探管温度"); empty for a code no table holds.
QString SequenceNameCn(int code);

// Index byte under which the driller's display shows a value; 50 for a name it does not know.
int GetDisplayIndex(const QString& nameCn);

// English label of a Chinese name; any other name comes back unchanged.
QString TranslateParamName(const QString& nameCn);
