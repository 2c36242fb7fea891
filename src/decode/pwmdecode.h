#pragma once
// Frame decoder of the mud-pulse telemetry. A frame opens with a frame-id pulse
// whose digit names the frame type; each later pulse carries one digit of a
// value, the digit being the pulse's position in its time slot as the pulse
// detector measures it (an interval in seconds). The layout of the frame type
// says which parameter codes follow, with how many digits each and how often.
//
// Per frame:  frame-id pulse -> layout chosen (or frame invalid)
//             -> data pulses collected value by value -> the detector ends the frame.
// The first digit received is the least significant.
#include "base/decodedparam.h"
#include "base/defaulttables.h"
#include "base/records.h"

#include <array>

// One entry of a frame layout.
struct FrameItem {
    int Code = 0;     // parameter code
    int Digits = 0;   // pulses per value; values form for 1..4
    int Repeat = 0;   // values of this code in a row
    int Reserved = 0; // always 0
};

// A layout holds every entry a user sequence table can hold.
constexpr int kMaxFrameItems = kSequenceEntries;
using FrameLayout = std::array<FrameItem, kMaxFrameItems>;

class pwmDecode
{
  public:
    // Layouts stay empty until LoadFrameLayouts.
    pwmDecode();
    pwmDecode(const DecodeSettings& settings, const SequenceTables& tables);
    virtual ~pwmDecode() = default;

    // Takes the frame types, pulse-width mode and base from the settings and
    // builds the three layouts. Refused (false, nothing changes) when the
    // pulse-width mode is none of 0, 1, 2.
    bool LoadFrameLayouts(const DecodeSettings& settings, const SequenceTables& tables);

    // Layout of a frame type (1..3 fixed, 4..6 the user tables 1..3); returns
    // the item count, 0 for any other type.
    static int FrameLayoutOf(int type, const SequenceTables& tables, FrameLayout& items);
    // Pulses of a frame of that type, frame-id included; 0 for a type without a layout.
    static int GetFrameLength(int type, const SequenceTables& tables);
    // trunc(interval / (u / 2) + 0.5) with the digit unit u of the pulse-width mode.
    static int IntervalToDigit(float interval, int mode);
    // Digit unit in seconds: 1.0 for mode 0, 2.0 for mode 2, 1.5 otherwise.
    static float DigitUnit(int mode);

    // index 0 is the frame-id pulse, 1.. the data pulses; quality is the
    // detector's m_nStatus. Writes the outputs only when a pulse is taken:
    // ready 1 with code, value and resolution when a value is complete.
    // Code 7 values carry the magnetic mark in m_bMagneticToolface.
    void DecodePulse(int index, float interval, int quality, int& ready, int& code, float& value,
                     float& resolution);

    // Value of the digits (first received first) of one item; sets
    // m_bMagneticToolface for code 7. 0 for a count outside 1..4 or a
    // nonzero reserved field.
    float DigitsToValue(const int* digits, int count, int baseSelect, int reserved, double min, double max,
                        int code);
    float ValueOfParameter(const int* digits, int count, int baseSelect, int reserved, int code);
    static float ResolutionOfParameter(int code, int digits, int baseSelect);
    // Value range of a parameter code; false for code 8 and codes without one.
    static bool ParameterRange(int code, double& min, double& max);
    // Digit base: 16 for selector 0, 8 otherwise.
    static int DigitBase(int baseSelect) { return baseSelect == 0 ? 16 : 8; }

    int m_nTypeA = 0; // frame types of sequence A, B and the pump-off sequence (1-based)
    int m_nTypeB = 0;
    int m_nTypeC = 0;
    int m_nPulseWidthMode = 1;
    int m_nBaseSelect = 0;
    int m_nCountA = 0;
    int m_nCountB = 0;
    int m_nCountC = 0;
    FrameLayout m_itemsA{};
    FrameLayout m_itemsB{};
    FrameLayout m_itemsC{};
    int m_nWorkCount = 0;
    FrameLayout m_workItems{};
    std::array<int, 4> m_digits{};
    int m_bMagneticToolface = 0;
    int m_nPos = 1;        // index where the value after the current one starts
    int m_nDigitsLeft = 0; // digits still expected for the current value
    int m_nItemIndex = 0;  // current item of the working layout
    int m_nItemDigits = 0;
    int m_bAbandon = 0;      // the value being collected is to be dropped
    int m_bFrameInvalid = 0; // frame-id matched no layout, or the frame was abandoned
    // A pulse of the frame was out of tolerance or a value was lost; cleared by
    // the next frame-id pulse and by whoever consumes it with a value.
    int m_bPulseError = 0;

  private:
    struct ValuePlace {
        int item = 0;   // index in the working layout
        int start = 0;  // pulse index of the value's first digit
        int offset = 0; // digit of the value this pulse carries
        int digits = 0;
    };
    // The value of the working layout that pulse index falls in; false past the last item.
    bool LocateValue(int index, ValuePlace& place) const;
    void DropValue();

    int m_nValueStart = -1; // first pulse index of the value being collected, -1 none
    int m_nLastIndex = 0;   // index of the previous pulse of the frame
    int m_bValueDropped = 0;
};
