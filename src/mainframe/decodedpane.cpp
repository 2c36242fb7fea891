#include "mainframe/decodedpane.h"
#include "mainframe/gammarecords.h"

#include "base/paramcodes.h"
#include "kora/koraapp.h"
#include "link/commandframes.h"
#include "link/gammaapi.h"
#include "link/sendstate.h"
#include "link/transmitwrite.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

constexpr int kGammaCode = 19;
constexpr int kNearBitInclinationCode = 18;
constexpr int kSurveyTableShown = 18;

QString Fixed(const char* format, double v)
{
    return QString::asprintf(format, v);
}

bool Is(const QString& name, const char* utf8)
{
    return name == QString::fromUtf8(utf8);
}

} // namespace

int RaisedRowLimit(int limit, int listHeight)
{
    const int fits = listHeight / kDecodedRowHeight;
    return fits > limit ? fits - 1 : limit;
}

QString DecodedValueText(int code, float value)
{
    if (code >= 2 && code <= 9)
        return Fixed("%.1f", value);
    if (code == 1 || code == kNearBitInclinationCode)
        return Fixed("%.2f", value);
    if (code == kGammaCode)
        return Fixed("%.1f", value);
    return Fixed("%.4f", value);
}

QString DecodedErrorText(float resolution)
{
    return Fixed("±%.2f", resolution / 2.0f);
}

QString DecodedNameText(int code, int language)
{
    if (code == kGammaCode)
        return language == 0 ? QStringLiteral("伽马API") : QStringLiteral("Gamma API");
    return language == 0 ? GetParamNameCn(code) : GetParamNameEn(code);
}

DecodedRow StickSlipRow(float seconds, int language)
{
    return DecodedRow{language == 0 ? QStringLiteral("蹩钻时间") : QStringLiteral("Skip-slip time"),
                      Fixed("%.1f", seconds), QStringLiteral("±0.1"), 0};
}

std::vector<DecodedRow> SurveyTableRows(const CKoraApp& app)
{
    std::vector<DecodedRow> rows;
    if (app.m_surveyTable[0].Name.isEmpty())
        return rows;
    const int count = app.m_bSurveyTableShowAll != 0 ? kSurveyTableShown
                                                      : std::clamp(app.m_nSurveyTableCount, 0, kSurveyTableShown);
    for (int i = 0; i < count; ++i) {
        const SurveyTableEntry& e = app.m_surveyTable[static_cast<std::size_t>(i)];
        const char* format = "%.4f";
        if (Is(e.Name, "井斜") || Is(e.Name, "井斜(近)"))
            format = "%.2f";
        else if (Is(e.Name, "Gamma"))
            format = "%.3f";
        else
            for (const char* name : {"温度", "方位", "重力高边", "磁性高边", "地磁倾角", "重力工具面", "磁性工具面", "电池电压"})
                if (Is(e.Name, name))
                    format = "%.1f";
        rows.push_back({e.Name, Fixed(format, e.Value), DecodedErrorText(e.Resolution), e.PulseError == 1 ? 1 : 0});
    }
    return rows;
}

DecodedPaneLogic::DecodedPaneLogic(CKoraApp& app, IDecodedPaneHost& host, const IClock& clock, QObject* ackWindow)
    : m_app(app), m_host(host), m_clock(clock), m_ackWindow(ackWindow)
{
    SetTimerSource(m_qtTimers);
}

void DecodedPaneLogic::SetTimerSource(IWindowTimerSource& source)
{
    m_timers = source.Create([this](int id) { OnTimer(id); });
}

DecodedRow DecodedPaneLogic::OnDecodedValue(const DecodedParam& param)
{
    const int code = param.ParamId;
    float value = param.Value;
    const QString name = GetParamNameCn(code);
    SystemSettings settings;
    m_app.GetSystemSettings(&settings);

    UpdateMirrors(name, value, settings);
    value = Corrected(name, value, settings);
    if (m_app.m_bDisplayPresent == 1)
        ForwardValue(GetDisplayIndex(name), value);

    DecodedRow row;
    if (m_app.m_bPulseError == 1) {
        m_app.m_bPulseError = 0;
        m_app.m_bValuePulseError = 1;
        row.red = 1;
    } else {
        m_app.m_bValuePulseError = 0;
    }
    row.name = DecodedNameText(code, m_app.m_nLanguage);
    row.value = DecodedValueText(code, code == kGammaCode ? GammaRoad(value) : value);
    row.error = DecodedErrorText(param.Resolution);
    return row;
}

void DecodedPaneLogic::UpdateMirrors(const QString& name, float value, const SystemSettings& s)
{
    const QString now = m_clock.Now().time().toString(QStringLiteral("HH:mm:ss"));
    if (Is(name, "井斜")) {
        m_app.m_dInclination = value;
        m_app.m_strInclinationTime = now;
    } else if (Is(name, "方位")) {
        m_app.m_dAzimuth = Corrected(name, value, s);
        m_app.m_strAzimuthTime = now;
    } else if (Is(name, "重力工具面") || Is(name, "磁性工具面")) {
        for (int k = 3; k >= 0; --k) {
            m_app.m_dToolfaceHistory[k + 1] = m_app.m_dToolfaceHistory[k];
            m_app.m_nToolfaceKind[k + 1] = m_app.m_nToolfaceKind[k];
        }
        // Unlike the listed value, a toolface without the offsets is not lifted by 3600 first.
        m_app.m_dToolfaceHistory[0] = s.CompensateToolface == 1 ? Corrected(name, value, s) : std::fmod(value, 360.0f);
        m_app.m_nToolfaceKind[0] = Is(name, "重力工具面") ? 1 : 0;
        m_app.m_strToolfaceTime = now;
    }
}

float DecodedPaneLogic::Corrected(const QString& name, float value, const SystemSettings& s)
{
    if (Is(name, "重力工具面") || Is(name, "磁性工具面") || Is(name, "重力高边") || Is(name, "磁性高边")) {
        const float offset = s.CompensateToolface == 1 ? static_cast<float>(s.ProbeOffset + s.ToolOffset) : 0.0f;
        return std::fmod(value - offset + 3600.0f, 360.0f);
    }
    if (Is(name, "方位")) {
        const float declination = s.CompensateAzimuth == 1 ? static_cast<float>(s.Declination) : 0.0f;
        return std::fmod(value + declination + 3600.0f, 360.0f);
    }
    return value;
}

// --- Forwarding to the driller's display ---

void DecodedPaneLogic::ForwardValue(int index, float value)
{
    // Behind the value on the line, never in its place: only a newer value of a
    // parameter still queued takes the place of the older one.
    const auto queued =
        std::find_if(m_waiting.begin(), m_waiting.end(), [index](const Forward& f) { return f.index == index; });
    if (queued != m_waiting.end())
        queued->value = value;
    else
        m_waiting.push_back({index, value});
    SendNextWaiting();
}

void DecodedPaneLogic::SendNextWaiting(bool depthWaited)
{
    if (m_waiting.empty())
        return;
    if (m_app.m_bDisplayPresent != 1) {
        m_waiting.clear();
        return;
    }
    if (m_bAwaitingAnswer)
        return; // the end of that wait sends the next
    if (!depthWaited) {
        if (m_timers->IsActive(kDepthWaitTimer))
            return;
        if (m_app.m_bDepthRequestBusy == 1) {
            m_timers->StartSingleShot(kDepthWaitTimer, kDepthWaitMs); // a second for the depth request
            return;
        }
    }
    if (Send(m_waiting.front()))
        m_waiting.pop_front();
}

bool DecodedPaneLogic::Send(const Forward& value)
{
    const int counter = m_app.m_nDisplayFrameCounter > 255 ? 1 : m_app.m_nDisplayFrameCounter + 1;
    const DisplayValueFrameId id{static_cast<std::uint8_t>(counter), static_cast<std::uint8_t>(value.index)};
    // The answers to the link's pump pressure come here too: each frees the line for the queue.
    m_app.m_hDisplayValueAckWnd = m_ackWindow;
    const DisplayValueAnswers::Claim claim = m_host.ClaimDisplayLine(id, DisplayValueAnswers::Send::First);
    if (!claim.granted) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(claim.retryIn).count();
        m_timers->StartSingleShot(kLineTimer, static_cast<int>(std::clamp<std::int64_t>(wait, 1, INT32_MAX)));
        return false;
    }
    m_app.m_nResendParamId = value.index;
    m_app.m_fResendValue = value.value;
    // The pump pressure of each block moves the counter on meanwhile: the
    // resends keep this frame's, so that the display knows them for repeats.
    m_app.m_nResendCounter = counter;
    // A new value has sends of its own to count, whatever the last one's.
    m_nResendCount = 0;
    m_bResendWaited = 0;
    if (WriteByState()) {
        m_app.m_nDisplayFrameCounter = counter;
        return true;
    }
    // Another writer's frame waits for the transmit step: once it is written the line is given back.
    m_host.ReleaseDisplayLine(id);
    m_timers->StartSingleShot(kLineTimer, kRestoreMs);
    return false;
}

bool DecodedPaneLogic::OwnFramePending() const
{
    return m_bAwaitingAnswer && m_app.m_nSendState == kSendPendingDisplayValue;
}

bool DecodedPaneLogic::WriteByState()
{
    const SendOutcome outcome =
        SendUnderTransmitState(m_app, kSendPendingDisplayValue, [this] { WriteFrame(); });
    if (outcome == SendOutcome::NotSent)
        return false;
    // Busy only while a frame is really on its way: the depth panel reads only while this is 0.
    m_app.m_bDisplayValueBusy = 1;
    m_bAwaitingAnswer = true;
    // As the frame goes, now or from the transmit step.
    m_awaited = {static_cast<std::uint8_t>(m_app.m_nResendCounter),
                 static_cast<std::uint8_t>(m_app.m_nResendParamId)};
    StartWaits();
    return true;
}

void DecodedPaneLogic::WriteFrame()
{
    CCommandFrames& frames = *m_app.m_pCommandFrames;
    frames.BuildDisplayValueFrame(m_app.m_nResendParamId, m_app.m_fResendValue, m_app.m_nResendCounter);
    m_host.WriteFrame(frames.m_frmDisplayValue);
}

void DecodedPaneLogic::StartWaits()
{
    m_timers->Start(kRestoreTimer, kRestoreMs);
    m_timers->Start(kResendTimer, ResendMs());
}

int DecodedPaneLogic::ResendMs()
{
    // A resend before the answer could come costs the line a send's wait, and the pump pressure its turn.
    const auto shown = std::chrono::ceil<std::chrono::milliseconds>(m_host.DisplayAnswerWait()).count();
    return static_cast<int>(std::clamp<std::int64_t>(shown, kResendMs, INT32_MAX));
}

void DecodedPaneLogic::OnPendingFrameWritten()
{
    // The answer is awaited from the moment the frame went out.
    if (m_bAwaitingAnswer)
        StartWaits();
}

void DecodedPaneLogic::EndWait(bool restoreState)
{
    m_timers->Kill(kRestoreTimer);
    m_timers->Kill(kResendTimer);
    m_nResendCount = 0;
    m_bResendWaited = 0;
    m_bAwaitingAnswer = false;
    m_app.m_bDisplayValueBusy = 0;
    if (restoreState)
        RestoreSendState(m_app);
}

void DecodedPaneLogic::OnTimer(int id)
{
    m_timers->Kill(id);
    if (id == kRestoreTimer) {
        if (OwnFramePending()) {
            // No transmit step came to write it: the line was this pane's own
            // frame's, and giving it back now would drop the value unsent.
            m_app.m_nSendState = kSendLineBusy;
            WriteFrame();
            OnPendingFrameWritten();
            return;
        }
        m_app.m_bDisplayValueBusy = 0;
        RestoreSendState(m_app);
    } else if (id == kResendTimer) {
        if (!m_bAwaitingAnswer)
            return;
        if (m_app.m_bDepthRequestBusy == 1 && m_bResendWaited == 0) {
            m_bResendWaited = 1; // one second for the depth request, then the resend goes
            m_timers->StartSingleShot(kResendTimer, kDepthWaitMs);
            return;
        }
        m_bResendWaited = 0;
        // The display never answered; or the line went to another frame, which
        // only a frame held past the display's lateness lets happen.
        if (m_nResendCount >= kMaxResends ||
            !m_host.ClaimDisplayLine(m_awaited, DisplayValueAnswers::Send::Again).granted) {
            // Timer 0 gave the line back after the last send; whatever the state
            // is now belongs to another writer (a depth request may wait).
            EndWait(false);
            SendNextWaiting();
            return;
        }
        if (WriteByState())
            ++m_nResendCount;
        else
            m_timers->StartSingleShot(kResendTimer, kRestoreMs); // after the other writer's pending frame
    } else if (id == kDepthWaitTimer) {
        SendNextWaiting(true);
    } else if (id == kLineTimer) {
        SendNextWaiting();
    }
}

DisplayValueFrameId DecodedPaneLogic::AwaitedFrame() const
{
    return m_awaited;
}

void DecodedPaneLogic::OnDisplayValueAck(const DisplayValueFrameId& answered)
{
    // Only this pane's frame's answer ends its wait; a pump pressure's frees the line for the queue.
    if (m_bAwaitingAnswer && answered == AwaitedFrame())
        EndWait(true);
    SendNextWaiting();
}

// --- Gamma ---

float DecodedPaneLogic::GammaRoad(float count)
{
    GammaData g;
    if (KeepDecodedGamma(m_app, KoraDateTime::FromQDateTime(m_clock.Now()), count, kGammaDepthLagSeconds, g)) {
        if (g.RowId == 0)
            ReportInsertFailure();
        const GammaData announced = g; // the receivers get a copy valid during the call
        m_host.AnnounceGammaRecord(announced);
    }
    return g.API;
}

void DecodedPaneLogic::ReportInsertFailure()
{
    const BilingualText text{QStringLiteral("伽马解码插入数据库出错!"),
                             QStringLiteral("Gamma decoding insert to database error !")};
    m_app.m_strStoreStatusText = text.For(m_app.m_nLanguage);
    if (m_app.m_bGammaInsertErrorShown == 0) {
        m_app.m_bGammaInsertErrorShown = 1;
        m_app.ShowMessage(text, MessageKind::Error);
    }
}
