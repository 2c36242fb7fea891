#pragma once
// The link's dispatch table and reply handlers. The link thread finds each
// answer with the frame finder; the user-interface thread then runs Handle on a
// copy of it while the link thread waits, so every handler, the survey
// computation and every window message run there.
//
// Each answer runs every table entry whose (command, length) matches, in table
// order, provided the entry's device is the one that answered: one device's
// answer never runs a handler meant for another's.
#include "decode/compensationblock.h"
#include "decode/surveyrecord.h"
#include "base/bilingualtext.h"
#include "base/records.h"
#include "link/framefinder.h"
#include "link/instrumentlink.h"
#include "link/replyrecords.h"

#include <QByteArray>
#include <QObject>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

struct LinkModel;

class ReplyDispatcher {
public:
    // Becomes the link's frame handler (while no link thread runs).
    ReplyDispatcher(CInstrumentLink& link, LinkModel& app);
    ReplyDispatcher(const ReplyDispatcher&) = delete;
    ReplyDispatcher& operator=(const ReplyDispatcher&) = delete;

    // User-interface thread: runs the handlers of an answer the link found.
    void Handle(const ReceivedFrame& frame);
    // Runs the handlers of one answer; data is its N data bytes.
    void Dispatch(FrameSource source, std::uint8_t command, std::span<const std::uint8_t> data);

    // Key of the enciphered real-time field (ten characters, see descipher.h).
    void SetRealTimeKey(const QByteArray& key) { m_realTimeKey = key; }

    // Records handed to windows; valid while a message is handled.
    SurveyRawSample m_rawSample;
    SurveyRecord m_survey;
    HistorySample m_historySample;
    GammaData m_gammaRecord;

private:
    using Data = std::span<const std::uint8_t>;

    enum class When { Always, PulseTest, Sampling };
    struct Entry {
        std::uint8_t command;
        std::uint8_t length;
        FrameSource device;
        When when;
        void (ReplyDispatcher::*handler)(Data);
    };
    static const Entry kTable[];

    // When the answer being handled was read; now for one dispatched directly.
    std::chrono::steady_clock::time_point ReadAt() const;

    void OnDepthUnitPing(Data);
    void OnDepthSensors(Data);
    void OnDrawworksReversed(Data);
    void OnDepthCounterReset(Data);
    void OnRealTimeData(Data);
    void OnMemoryCount(Data);
    void OnProbeHistoryRecordEx(Data);
    void OnProbeHistoryRecord(Data);
    void OnGammaHistoryRecord(Data);
    void OnSequenceWritten(Data);
    void OnWorkParamsWritten(Data);
    void OnProbeModeWritten(Data);
    void OnSequenceRead(Data);
    void OnWorkParamsRead(Data);
    void OnProbeMemoryCleared(Data);
    void OnGammaMemoryCleared(Data);
    void OnRecordTimingWritten(Data);
    void OnGammaTimingWritten(Data);
    void OnRecordTimingRead(Data);
    void OnGammaTimingRead(Data);
    void OnPulseTestStarted(Data);
    void OnPulseTestBlock(Data);
    void OnSamplingStarted(Data);
    void OnSamplingBlock(Data);
    void OnProbeClockRead(Data);
    void OnGammaClockRead(Data);
    void OnProbeClockSet(Data);
    void OnGammaClockSet(Data);
    void OnChannelFAnswer(Data);
    void OnChannelFExAnswer(Data);
    void OnChannelGAnswer(Data);
    void OnFlowSwitch(Data);
    void OnDisplayPing(Data);
    void OnDisplayClockAck(Data);
    void OnDisplayStatus(Data);
    void OnDisplayRangeAck(Data);
    void OnDisplayTextAck(Data);
    void OnDisplayModeAck(Data);
    void OnDisplayValueAck(Data);
    void OnProbePing(Data);
    void OnDisplaySamplesAck(Data);
    void OnCompensationBlock(Data);
    void OnGammaCompensation(Data);
    void OnProbeInfo(Data);
    void OnGammaCalibrationInfo(Data);
    void OnProbeWorkingTime(Data);
    void OnGammaIntervalSet(Data);
    void OnGammaInterval(Data);
    void OnGammaCalibrationWritten(Data);
    void OnGammaNormalization(Data);
    void OnGammaNormalizationSet(Data);

    void OnProbeRecord(Data, bool nearBit);
    // Shows text once the answer being handled is done with, on this thread.
    void ShowAfterAnswer(const BilingualText& text);
    // The display's answer to connect handshake step `step`, if one is awaited.
    bool AnswerHandshake(int step);
    static PressureBlock ReadPressureBlock(Data);
    // The block the link was given for surveys (zero when none).
    CompensationBlock Coefficients() const;

    CInstrumentLink& m_link;
    LinkModel& m_app;
    QByteArray m_realTimeKey;
    std::chrono::steady_clock::time_point m_readAt{}; // of the answer Handle runs the handlers of
    std::unique_ptr<QObject> m_afterAnswer;           // made on the user-interface thread, at the first use
};
