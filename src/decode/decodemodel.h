#pragma once
// The part of the application model that the decode driver reads and writes,
// and what it asks of the application besides. The application object derives
// from both, so the members keep their names there (theApp.m_seqTables).
#include "base/bilingualtext.h"
#include "base/decodedparam.h"
#include "base/defaulttables.h"
#include "base/messenger.h"

#include <array>
#include <span>

// The decode members that every start sets back to these values (the model's
// reset assigns a default-built group).
struct DecodeRunState {
    std::array<float, 10> m_fDisplaySamples{};       // latest pressure samples
    int m_bPulseError = 0;
    int m_bStickSlipDecode = 0;
    int m_bStickSlipArmed = 0;
    int m_bWaveRecording = 0;

    friend bool operator==(const DecodeRunState&, const DecodeRunState&) = default;
};

struct DecodeModel : DecodeRunState {
    int m_nLanguage = 0;                             // 0 Chinese, 1 English; start-up reads "LastLang"
    std::array<SequenceTable, 3> m_seqTables{};      // start-up puts the defaults in
    DecodeSettings m_decodeSettings;                 // start-up puts the defaults in
};

// The stores and corrections a decoded block is handed to.
class IDecodeHost {
public:
    virtual DecodeModel& DecodeState() = 0;
    // Keeps a value of the pump-off sequence, corrected as the settings ask.
    virtual void ApplyValueCorrections(int layout, int code, float value, float resolution) = 0;
    // Appends line n of ten raw samples to the open recording; false when it could not be written.
    virtual bool WriteWaveSampleLine(std::span<const float> rawSamples, long line) = 0;
    // The value log; a failure is reported by the log itself.
    virtual bool AppendDecodeRecord(DecodedParam value) = 0;
    virtual bool AppendStickSlipRecord(float seconds) = 0;
    virtual void ShowMessage(const BilingualText& text, MessageKind kind = MessageKind::Info,
                             const QString& caption = DefaultMessageCaption()) = 0;

protected:
    ~IDecodeHost() = default;
};
