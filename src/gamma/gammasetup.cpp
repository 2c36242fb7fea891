#include "gamma/gammasetup.h"

#include "base/numbertext.h"
#include "base/records.h"
#include "kora/koraapp.h"
#include "probe/probeservice.h"
#include "store/jobfile.h"

#include <QRegularExpression>

namespace {

BilingualText Message(const char* zh, const char* en)
{
    return {QString::fromUtf8(zh), QString::fromUtf8(en)};
}

const BilingualText& SampleIntervalRange()
{
    static const BilingualText text =
        Message("设定采样间隔超出范围!（12 ~ 60）", "Sapling time interval setting is out of range!（12 ~ 60）");
    return text;
}

const BilingualText& DelayRange()
{
    static const BilingualText text = Message("输入设定值超过范围，请重新设定！（1 ~ 10000）",
                                              "Enter the value is out of range, please re-enter！（1 ~ 10000）");
    return text;
}

bool SampleIntervalInRange(int seconds)
{
    return seconds >= 12 && seconds <= 60;
}

bool DelayInRange(int minutes)
{
    return minutes >= 1 && minutes <= 10000;
}

} // namespace

double LeadingNumber(const QString& text)
{
    // The C library's conversion would follow the process locale's decimal sign.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

GammaSetupFields GammaSetupFieldsOf(const CKoraApp& app)
{
    return {QString::number(app.m_nGammaBase),
            RoundTripNumber(app.m_fGammaScaleDiv, 2),
            RoundTripNumber(app.m_fGammaSensorOffset, 2),
            QString::number(app.m_nGammaDelayMinutes),
            QString::number(app.m_nGammaStoreInterval),
            QString::number(app.m_nGammaSampleInterval)};
}

BilingualText ApplyGammaSetup(CKoraApp& app, const GammaSetupFields& f)
{
    app.m_nGammaBase = LeadingInt(f.base);
    const double scaleDiv = LeadingNumber(f.scaleDiv);
    if (!(scaleDiv >= 0.01 && scaleDiv <= 10.0))
        return Message("输入设定值超过范围，请重新设定！（0.01 ~ 10.0）",
                       "Enter the value is out of range, please re-enter！（0.01 ~ 10.0）");
    app.m_fGammaScaleDiv = static_cast<float>(scaleDiv);
    const double offset = LeadingNumber(f.sensorOffset);
    if (!(offset >= 0.0))
        return Message("输入设定值超过范围，请重新设定！", "Enter the value is out of range, please re-enter！");
    app.m_fGammaSensorOffset = static_cast<float>(offset);
    const int sample = LeadingInt(f.sampleInterval);
    if (!SampleIntervalInRange(sample))
        return SampleIntervalRange();
    app.m_nGammaSampleInterval = sample;
    const int delay = LeadingInt(f.delayMinutes);
    if (!DelayInRange(delay))
        return DelayRange();
    app.m_nGammaDelayMinutes = delay;
    return {};
}

BilingualText ApplyGammaRecordTiming(CKoraApp& app, const QString& delayMinutes, const QString& storeInterval)
{
    const int delay = LeadingInt(delayMinutes);
    if (!DelayInRange(delay))
        return DelayRange();
    const int store = LeadingInt(storeInterval);
    if (!(store >= 1 && store <= 60))
        return Message("输入设定值超过范围，请重新设定！（1 ~ 60）",
                       "Enter the value is out of range, please re-enter！（1 ~ 60）");
    app.m_nGammaDelayMinutes = delay;
    app.m_nGammaStoreInterval = store;
    return {};
}

GammaSampleIntervalCheck ApplyGammaSampleInterval(CKoraApp& app, const QString& text)
{
    const int seconds = LeadingInt(text);
    if (!SampleIntervalInRange(seconds))
        return {SampleIntervalRange(), 0};
    app.m_nGammaSampleInterval = seconds;
    return {{}, static_cast<float>(LeadingNumber(text))};
}

QString GammaProbeDateText(const ClockFields& probe)
{
    ClockFields c = probe;
    c.Year += 2000;
    return ClockDateText(c);
}

QString GammaProbeTimeText(const ClockFields& probe)
{
    return ClockTimeText(probe);
}
