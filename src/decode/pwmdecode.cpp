/*
 * Turns the detector's pulse intervals into parameter values, frame by frame. LoadFrameLayouts
 * keeps three layouts chosen by the settings' frame types, and it must run before decoding, since
 * the layouts are empty until then. DecodePulse with index 0 copies the layout whose type equals
 * the frame-id digit into the working layout. Each later index is mapped by LocateValue to a value
 * and a digit place, and the digits are gathered in m_digits. On a value's last digit,
 * ParameterRange and DigitsToValue turn the digits into a number, unless the value was dropped or
 * abandoned on the way.
 */
#include "decode/pwmdecode.h"

#include "decode/decodemath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

// Fixed layouts of frame types 1..3 (code 7 gravity toolface, 1 inclination, 3 azimuth).
struct FixedLayout {
    int count;
    std::array<FrameItem, 5> items;
};
// Rows are {Code, Digits, Repeat, Reserved}. GetFrameLength therefore gives type 1 = 1 + 2·5 = 11
// pulses, type 2 = 1 + 2 + 3 + 2 + 2 + 2·2 = 14, and type 3 = 1 + 3 + 2 + 2 = 8.
constexpr std::array<FixedLayout, 3> kFixedLayouts{{
    {1, {{{7, 2, 5, 0}}}},
    {5, {{{7, 2, 1, 0}, {1, 3, 1, 0}, {7, 2, 1, 0}, {3, 2, 1, 0}, {7, 2, 2, 0}}}},
    {3, {{{1, 3, 1, 0}, {3, 2, 1, 0}, {7, 2, 1, 0}}}},
}};

// A frame type outside 1..6 leaves the layout as it was.
void LoadLayout(int type, const SequenceTables& tables, FrameLayout& items, int& count)
{
    if (type < 1 || type > 6)
        return;
    // FrameLayoutOf clears the whole layout first, so no entries from an earlier, longer layout
    // remain past count.
    count = pwmDecode::FrameLayoutOf(type, tables, items);
}

} // namespace

pwmDecode::pwmDecode() = default;

pwmDecode::pwmDecode(const DecodeSettings& settings, const SequenceTables& tables)
{
    // If the settings are refused, the layouts stay empty and no frame-id digit can match a type
    // of 0 unless the digit is 0.
    LoadFrameLayouts(settings, tables);
}

namespace
{

// Calls visit(index, item) for each item of the frame type's layout; returns
// the item count, 0 for a type without a layout.
template <typename Visit>
int VisitLayout(int type, const SequenceTables& tables, Visit&& visit)
{
    if (type >= 1 && type <= 3) {
        const auto& fixed = kFixedLayouts[static_cast<std::size_t>(type - 1)];
        for (int i = 0; i < fixed.count; ++i)
            visit(i, fixed.items[static_cast<std::size_t>(i)]);
        return fixed.count;
    }
    if (type >= 4 && type <= 6) {
        // Type 4 reads tables[0], type 6 reads tables[2]. The table's Count is clamped, so the
        // loop never runs past the Entries or the layout. User items always get Reserved 0.
        const auto& table = tables[static_cast<std::size_t>(type - 4)];
        const int count = std::clamp<int>(table.Count, 0, kMaxFrameItems);
        for (int i = 0; i < count; ++i) {
            const auto& e = table.Entries[static_cast<std::size_t>(i)];
            visit(i, FrameItem{e.Code, e.Digits, e.Repeat, 0});
        }
        return count;
    }
    return 0;
}

} // namespace

int pwmDecode::FrameLayoutOf(int type, const SequenceTables& tables, FrameLayout& items)
{
    items = FrameLayout{};
    return VisitLayout(type, tables,
                       [&](int i, const FrameItem& item) { items[static_cast<std::size_t>(i)] = item; });
}

int pwmDecode::GetFrameLength(int type, const SequenceTables& tables)
{
    if (type < 1 || type > 6)
        return 0;
    // Starts at 1 for the frame-id pulse. Items with no digits or no repeats add nothing, which
    // matches what LocateValue skips. The sum is taken in 64 bits and capped at INT_MAX.
    std::int64_t length = 1;
    VisitLayout(type, tables, [&](int, const FrameItem& item) {
        if (item.Repeat > 0 && item.Digits > 0)
            length += static_cast<std::int64_t>(item.Digits) * item.Repeat;
    });
    return static_cast<int>(std::min<std::int64_t>(length, INT_MAX));
}

bool pwmDecode::LoadFrameLayouts(const DecodeSettings& settings, const SequenceTables& tables)
{
    if (PulseWidthSamples(settings.PulseWidth) == 0)
        return false;
    // The settings count sequences from 0 and frame types from 1. For example, SequenceA 3 gives
    // type 4, the first user table.
    m_nTypeA = settings.SequenceA + 1;
    m_nTypeB = settings.SequenceB + 1;
    m_nTypeC = settings.SequenceOff + 1;
    m_nPulseWidthMode = settings.PulseWidth;
    m_nBaseSelect = settings.Performance;
    // A type outside 1..6 keeps the previous layout and count of that sequence.
    LoadLayout(m_nTypeA, tables, m_itemsA, m_nCountA);
    LoadLayout(m_nTypeB, tables, m_itemsB, m_nCountB);
    LoadLayout(m_nTypeC, tables, m_itemsC, m_nCountC);
    return true;
}

float pwmDecode::DigitUnit(int mode)
{
    switch (mode) {
    case 0:
        return 1.0f;
    case 2:
        return 2.0f;
    default:
        return 1.5f;
    }
}

int pwmDecode::IntervalToDigit(float interval, int mode)
{
    // Each digit step is half a unit. In mode 1 (u = 1.5 s), an interval of 2.3 s gives 2.3 / 0.75
    // + 0.5 = 3.57, which truncates to digit 3.
    return TruncToInt(interval / (DigitUnit(mode) / 2.0) + 0.5);
}

bool pwmDecode::LocateValue(int index, ValuePlace& place) const
{
    // Values follow each other from pulse 1 on, item by item, repetition by repetition.
    std::int64_t pos = 1;
    const int count = std::clamp(m_nWorkCount, 0, kMaxFrameItems);
    for (int i = 0; i < count; ++i) {
        const auto& item = m_workItems[static_cast<std::size_t>(i)];
        if (item.Digits <= 0 || item.Repeat <= 0)
            continue; // carries no pulses, as the frame length counts it
        const std::int64_t span = static_cast<std::int64_t>(item.Digits) * item.Repeat;
        // Example with layout type 3: code 1 fills indices 1..3 and code 3 fills 4..5. For index
        // 5, the first span 3 fails (5 ≥ 4) and pos becomes 4. Then 5 < 6, so rep = 0, start = 4
        // and offset = 1.
        if (index < pos + span) {
            // With repeats, type 1 and index 6 give rep = (6 − 1) / 2 = 2, start 5 and offset 1.
            const std::int64_t rep = (index - pos) / item.Digits;
            place.item = i;
            place.start = static_cast<int>(pos + rep * item.Digits);
            place.offset = index - place.start;
            place.digits = item.Digits;
            return true;
        }
        pos += span;
    }
    return false;
}

void pwmDecode::DropValue()
{
    // A value that cannot be trusted is not reported; the error mark goes with the next one.
    m_bValueDropped = 1;
    m_bPulseError = 1;
}

void pwmDecode::DecodePulse(int index, float interval, int quality, int& ready, int& code, float& value,
                            float& resolution)
{
    // The negated test also rejects NaN. A rejected pulse leaves every output and every member
    // unchanged.
    if (index < 0 || !(interval >= 0.0f))
        return;
    const double u = DigitUnit(m_nPulseWidthMode);
    // Reset before any return. It stays 1 unless the pulse falls inside a value.
    m_nPos = 1;
    const int digit = IntervalToDigit(interval, m_nPulseWidthMode);

    if (index == 0) {
        // The types are tried in the order A, B, C, so if two sequences share a type, A's layout
        // is used. With no match, every pulse up to the next index 0 is ignored.
        if (digit == m_nTypeA) {
            m_nWorkCount = m_nCountA;
            m_workItems = m_itemsA;
        } else if (digit == m_nTypeB) {
            m_nWorkCount = m_nCountB;
            m_workItems = m_itemsB;
        } else if (digit == m_nTypeC) {
            m_nWorkCount = m_nCountC;
            m_workItems = m_itemsC;
        } else {
            m_bFrameInvalid = 1;
            return;
        }
        m_bFrameInvalid = 0;
        m_nDigitsLeft = m_nItemIndex = m_nItemDigits = 0;
        // Only ready is cleared here. code, value and resolution keep what the caller passed.
        ready = 0;
        m_bPulseError = 0;
        m_bAbandon = 0;
        m_nValueStart = -1;
        m_nLastIndex = 0;
        m_bValueDropped = 0;
        return;
    }
    if (m_bFrameInvalid)
        return;

    // The digit is rounded, so the interval always lies within half a step of its nominal place
    // digit·u/2, and this test flags the outer 0.05 step on each side. For mode 1 and digit 3,
    // intervals 1.875..2.625 s give the digit, but only 1.9125..2.5875 s count as in tolerance.
    const bool outOfTolerance = quality == 2 || quality == -2 || interval < (digit - 0.45) * u / 2.0 ||
                                interval > (digit + 0.45) * u / 2.0;
    if (index == 1) {
        // On the first data pulse, quality 1 invalidates the whole frame. On later pulses it marks
        // the current value to be abandoned.
        if (quality == 1 || m_bAbandon) {
            m_bFrameInvalid = 1;
            return;
        }
        if (outOfTolerance) {
            m_bPulseError = 1;
            m_bAbandon = 0;
        }
    } else {
        if (quality == 1 || m_bAbandon)
            m_bAbandon = 1;
        if (outOfTolerance)
            m_bPulseError = 1;
    }

    // A gap in the pulse indices is an empty slot: the values it touches lost a digit.
    const bool skipped = index > m_nLastIndex + 1;
    if (skipped)
        m_bPulseError = 1;
    m_nLastIndex = index;

    ValuePlace place;
    if (!LocateValue(index, place)) {
        m_nValueStart = -1;
        m_nDigitsLeft = 0;
        return; // past the last item: no value to carry
    }
    m_nPos = place.start + place.digits;
    // If the first pulse seen of a value is not its first digit (offset ≠ 0), the value's lower
    // digits are missing. The gap case below recomputes the digits left from the offset, so the
    // value still ends on its own last pulse.
    if (place.start != m_nValueStart) {
        // A new value begins here; when its first digits were skipped it is lost.
        m_nValueStart = place.start;
        m_nItemIndex = place.item;
        m_nItemDigits = place.digits;
        m_nDigitsLeft = place.digits - place.offset;
        m_bValueDropped = 0;
        if (place.offset != 0)
            DropValue();
    } else if (skipped) {
        m_nDigitsLeft = place.digits - place.offset;
        DropValue();
    }
    if (m_nDigitsLeft <= 0)
        return;

    // For example, with base 8 a digit of 9 has no place in the value.
    if (digit >= DigitBase(m_nBaseSelect))
        DropValue(); // no digit of the base: the value would leave its range

    // Slot 0 holds the first digit received, the least significant one. Only four slots exist, so
    // digits beyond the fourth are not stored, and DigitsToValue gives 0 for such a count.
    const int slot = m_nItemDigits - m_nDigitsLeft;
    if (slot >= 0 && slot < static_cast<int>(m_digits.size()))
        m_digits[static_cast<std::size_t>(slot)] = digit;

    if (m_nDigitsLeft > 1) {
        m_nDigitsLeft -= 1;
        ready = 0;
        return;
    }
    // Last digit of the value.
    m_nDigitsLeft = 0;
    m_nValueStart = -1;
    const auto& item = m_workItems[static_cast<std::size_t>(m_nItemIndex)];
    // A dropped value leaves m_bPulseError set, so the error rides with the next reported value.
    // An abandoned value clears it instead.
    if (m_bValueDropped) {
        ready = 0;
        m_bAbandon = 0;
        m_bValueDropped = 0;
    } else if (m_bAbandon) {
        ready = 0;
        m_bAbandon = 0;
        m_bPulseError = 0;
    } else {
        value = ValueOfParameter(m_digits.data(), m_nItemDigits, m_nBaseSelect, item.Reserved, item.Code);
        ready = 1;
        code = item.Code;
        resolution = ResolutionOfParameter(item.Code, item.Digits, m_nBaseSelect);
    }
}

bool pwmDecode::ParameterRange(int code, double& min, double& max)
{
    switch (code) {
    case 1:
    case 2:
    case 18:
        min = 0.0, max = 180.0;
        return true;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        min = 0.0, max = 360.0;
        return true;
    case 9:
        min = 0.0, max = 40.0;
        return true;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        min = -1.5, max = 1.5;
        return true;
    case 16:
    case 17:
        min = 0.0, max = 1.5;
        return true;
    case 19:
        min = 0.0, max = 300.0;
        return true;
    default:
        return false;
    }
}

// The digits are combined least significant first. For example, base 16 and digits [3, 4] give n =
// 3 + 4·16 = 67 and place = 256. For code 3 this gives 0 + 67·360 / 256 ≈ 94.2. The top result, n
// = place − 1, stays just below max.
float pwmDecode::DigitsToValue(const int* digits, int count, int baseSelect, int reserved, double min,
                               double max, int code)
{
    if (count < 1 || count > 4 || reserved != 0)
        return 0.0f;
    const int b = DigitBase(baseSelect);
    std::array<int, 4> d{};
    std::copy_n(digits, count, d.begin());
    // For code 7, a top digit of 8 or more is the magnetic mark, and only the rest counts. With
    // base 16, digits [0, 9] become [0, 1], n = 16, and the value is 16·360 / 128 = 45.
    if (code == 7) {
        m_bMagneticToolface = d[static_cast<std::size_t>(count - 1)] >= 8 ? 1 : 0;
        if (m_bMagneticToolface)
            d[static_cast<std::size_t>(count - 1)] -= 8;
    }
    double n = 0.0;
    double place = 1.0;
    for (int i = 0; i < count; ++i) {
        n += d[static_cast<std::size_t>(i)] * place;
        place *= b;
    }
    // place is now b^count.
    if (code == 7)
        return static_cast<float>(n * (max - min) / (place / 2.0));
    return static_cast<float>(min + n * (max - min) / place);
}

float pwmDecode::ValueOfParameter(const int* digits, int count, int baseSelect, int reserved, int code)
{
    double min = 0.0;
    double max = 0.0;
    if (!ParameterRange(code, min, max))
        return 0.0f;
    return DigitsToValue(digits, count, baseSelect, reserved, min, max, code);
}

// This is the value of one step of n. Base 16 with 2 digits gives 360 / 256 ≈ 1.41 for code 3. For
// code 7 it gives 360 / (16·8) ≈ 2.81, because the top digit spans only half the base.
float pwmDecode::ResolutionOfParameter(int code, int digits, int baseSelect)
{
    double min = 0.0;
    double max = 0.0;
    if (!ParameterRange(code, min, max))
        return 0.0f;
    const double b = DigitBase(baseSelect);
    if (code == 7)
        return static_cast<float>(360.0 / (std::pow(b, digits - 1) * (b / 2.0)));
    return static_cast<float>((max - min) / std::pow(b, digits));
}
