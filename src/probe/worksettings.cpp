/*
 * Turns the three texts typed into a WaveScale, or a refusal that names the first one that is not
 * a number, formats a value for display, and maps a transmit state to what happens to the range
 * frame.
 */
#include "probe/worksettings.h"

#include "base/typednumber.h"
#include "link/sendstate.h"

#include <cmath>

WorkSetApply ApplyWorkSettings(const QString& upper, const QString& lower, const QString& threshold,
                               bool automatic)
{
    const TypedField fields[] = {
        {{QStringLiteral("上脉冲范围"), QStringLiteral("Upper pulse range")}, upper},
        {{QStringLiteral("下脉冲范围"), QStringLiteral("Lower pulse range")}, lower},
        {{QStringLiteral("检测门限"), QStringLiteral("Detection threshold")}, threshold},
    };
    // All three are checked before any value is taken, so a refusal leaves every setting as it
    // was.
    for (const TypedField& f : fields)
        if (!f.Float())
            return {{}, f.NotANumber()};
    float u = *fields[0].Float();
    float l = *fields[1].Float();
    float t = *fields[2].Float();
    if (u > kMaxUpperRange)
        u = kMaxUpperRange;
    if (u < kMinUpperRange)
        u = kMinUpperRange;
    // The lower range ends between -9999 and 0.
    if (l <= kMinLowerRange)
        l = kMinLowerRange;
    if (l > 0.0f)
        l = 0.0f;
    if (automatic) {
        // For example, an upper range of 400 gives a lower range of -20 and a threshold of (400 -
        // 20) / 2.1 ≈ 180.95, which WorkSetText shows as 181.
        l = u * -0.05f;
        t = (u - std::fabs(l)) / 2.1f;
    } else {
        // For example, upper 400, lower -20, threshold 500: the first rule gives 399, and the next
        // two leave it.
        if (u <= t)
            t = u - 1.0f;
        if (l >= t)
            t = l + 1.0f;
        if (t < 0.0f)
            t = 0.0f;
    }
    return {{u, l, t}, {}};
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
    // Any state not named above gives None.
    default:
        return RangeFrameSend::None;
    }
}
