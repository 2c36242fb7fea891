#include "probe/worksettings.h"
#include "link/sendstate.h"

#include <cmath>
#include <cstdlib>

float ReadWorkSetNumber(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    const float value = std::strtof(bytes.constData(), nullptr);
    return std::isfinite(value) ? value : 0.0f;
}

WaveScale ApplyWorkSettings(const QString& upper, const QString& lower, const QString& threshold, bool automatic)
{
    float u = ReadWorkSetNumber(upper);
    float l = ReadWorkSetNumber(lower);
    float t = ReadWorkSetNumber(threshold);
    if (u > kMaxUpperRange)
        u = kMaxUpperRange;
    if (u < kMinUpperRange)
        u = kMinUpperRange;
    if (l <= kMinLowerRange)
        l = kMinLowerRange;
    if (l > 0.0f)
        l = 0.0f;
    if (automatic) {
        l = u * -0.05f;
        t = (u - std::fabs(l)) / 2.1f;
    } else {
        if (u <= t)
            t = u - 1.0f;
        if (l >= t)
            t = l + 1.0f;
        if (t < 0.0f)
            t = 0.0f;
    }
    return {u, l, t};
}

QString WorkSetText(float value)
{
    return QString::asprintf("%.0f", static_cast<double>(value));
}

RangeFrameSend RangeFrameSendFor(int sendState)
{
    switch (sendState) {
    case kSendSampling:
    case kSendPulseTest:
    case kSendIdle:
        return RangeFrameSend::WriteNow;
    case kSendLineBusy:
        return RangeFrameSend::LeaveToStep;
    default:
        return RangeFrameSend::None;
    }
}
