/*
 * Checks the gamma probe settings typed into the dialogs and writes them into the application's
 * members only after every entry in a group has passed. Each edit's text is wrapped in a
 * TypedField that carries its bilingual name. The fields are checked in a fixed order through
 * Checked results, each holding either a value or a refusal, and the first refusal is returned. An
 * empty return means every value was taken. The probe number checks all go through
 * TypedGammaProbeNumber, and the clock texts shift the probe's year, which counts from 2000.
 */
#include "gamma/gammasetup.h"

#include "base/numbertext.h"
#include "base/records.h"
#include "base/typednumber.h"
#include "kora/koraapp.h"
#include "link/commandframes.h"
#include "probe/probeservice.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

BilingualText Message(const char* zh, const char* en)
{
    return {QString::fromUtf8(zh), QString::fromUtf8(en)};
}

// Built once on first use and returned by reference; the delay range text below works the same
// way.
const BilingualText& SampleIntervalRange()
{
    static const BilingualText text =
        Message("设定采样间隔超出范围!（12 ~ 60）", "Sapling time interval setting is out of range!（12 ~ 60）");
    return text;
}

BilingualText OutOfRange()
{
    return Message("输入设定值超过范围，请重新设定！", "Enter the value is out of range, please re-enter！");
}

const BilingualText& DelayRange()
{
    static const BilingualText text = Message("输入设定值超过范围，请重新设定！（1 ~ 10000）",
                                              "Enter the value is out of range, please re-enter！（1 ~ 10000）");
    return text;
}

// The edits' names, as their labels say them.
TypedField BaseField(const QString& text)
{
    return {Message("泥浆附加计数", "Mud extra count"), text};
}
TypedField ScaleDivField(const QString& text)
{
    return {Message("环境补偿系数", "Environment coefficient"), text};
}
TypedField SensorOffsetField(const QString& text)
{
    return {Message("与钻头相距(米)", "Distance to bit (m)"), text};
}
TypedField DelayField(const QString& text)
{
    return {Message("延时定时(分)", "Start delay (min)"), text};
}
TypedField StoreIntervalField(const QString& text)
{
    return {Message("井下存储间隔(秒)", "Storage interval (s)"), text};
}
TypedField SampleIntervalField(const QString& text)
{
    return {Message("采样间隔(秒)", "Sampling interval (s)"), text};
}

// A checked field: its value, or why it was refused.
template <class T> struct Checked {
    std::optional<T> value;
    BilingualText refusal;
};

// A whole number in lo to hi; a number outside them is said by `range`.
Checked<int> WholeInRange(const TypedField& field, int lo, int hi, const BilingualText& range)
{
    // IntegerIn writes its refusal straight into checked.refusal and leaves the value empty, so
    // the value and its reason always come back as a pair.
    Checked<int> checked;
    checked.value = field.IntegerIn(lo, hi, checked.refusal, &range);
    return checked;
}

// The sampling interval is taken in whole seconds: 30.7 passes as 30.
Checked<int> SampleSeconds(const TypedField& field)
{
    const std::optional<double> v = field.Number();
    if (!v)
        return {{}, field.NotANumber()};
    // The value is truncated before the range test, so 60.9 becomes 60 and passes, while 11.9
    // becomes 11 and is refused. The negated test also refuses any value for which both
    // comparisons are false, such as NaN.
    const double seconds = std::trunc(*v);
    if (!(seconds >= 12.0 && seconds <= 60.0))
        return {{}, SampleIntervalRange()};
    return {static_cast<int>(seconds), {}};
}

Checked<int> DelayMinutes(const QString& text)
{
    return WholeInRange(DelayField(text), 1, 10000, DelayRange());
}

} // namespace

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
    // Every field is checked, in the dialog's order, before any is taken: a refused
    // OK leaves the application as it was, and Cancel after it drops everything.
    const Checked<int> base = WholeInRange(BaseField(f.base), std::numeric_limits<int>::min(),
                                           std::numeric_limits<int>::max(), OutOfRange());
    if (!base.value)
        return base.refusal;
    const TypedField scaleField = ScaleDivField(f.scaleDiv);
    const std::optional<double> scaleDiv = scaleField.Number();
    if (!scaleDiv)
        return scaleField.NotANumber();
    // The coefficient is tested as a double and narrowed to float only when it is stored.
    if (!(*scaleDiv >= 0.01 && *scaleDiv <= 10.0))
        return Message("输入设定值超过范围，请重新设定！（0.01 ~ 10.0）",
                       "Enter the value is out of range, please re-enter！（0.01 ~ 10.0）");
    const TypedField offsetField = SensorOffsetField(f.sensorOffset);
    const std::optional<float> offset = offsetField.Float();
    if (!offset)
        return offsetField.NotANumber();
    // Written negated, so a NaN distance is refused along with a negative one.
    if (!(*offset >= 0.0f))
        return OutOfRange();
    // The storage interval is not checked or taken on this OK; only ApplyGammaRecordTiming sets
    // it.
    const Checked<int> sample = SampleSeconds(SampleIntervalField(f.sampleInterval));
    if (!sample.value)
        return sample.refusal;
    const Checked<int> delay = DelayMinutes(f.delayMinutes);
    if (!delay.value)
        return delay.refusal;

    // Nothing above writes to app, so every return before this line leaves the application
    // untouched.
    app.m_nGammaBase = *base.value;
    app.m_fGammaScaleDiv = static_cast<float>(*scaleDiv);
    app.m_fGammaSensorOffset = *offset;
    app.m_nGammaSampleInterval = *sample.value;
    app.m_nGammaDelayMinutes = *delay.value;
    return {};
}

BilingualText ApplyGammaRecordTiming(CKoraApp& app, const QString& delayMinutes, const QString& storeInterval)
{
    // The delay is checked first and its refusal wins, and neither member is written unless both
    // values pass.
    const Checked<int> delay = DelayMinutes(delayMinutes);
    if (!delay.value)
        return delay.refusal;
    const Checked<int> store =
        WholeInRange(StoreIntervalField(storeInterval), 1, 60,
                     Message("输入设定值超过范围，请重新设定！（1 ~ 60）",
                             "Enter the value is out of range, please re-enter！（1 ~ 60）"));
    if (!store.value)
        return store.refusal;
    app.m_nGammaDelayMinutes = *delay.value;
    app.m_nGammaStoreInterval = *store.value;
    return {};
}

GammaSampleIntervalCheck ApplyGammaSampleInterval(CKoraApp& app, const QString& text)
{
    const TypedField field = SampleIntervalField(text);
    const Checked<int> seconds = SampleSeconds(field);
    // On a refusal the seconds come back as 0 and the member keeps its value.
    if (!seconds.value)
        return {seconds.refusal, 0};
    // The member holds the truncated whole seconds, but the returned seconds re-read the typed
    // number unchanged: 30.7 is stored as 30 and returned as 30.7.
    app.m_nGammaSampleInterval = *seconds.value;
    // What was typed goes to the link, which sends its whole seconds.
    return {{}, static_cast<float>(*field.Number())};
}

std::optional<int> TypedGammaProbeNumber(const BilingualText& field, const QString& text, BilingualText& refusal)
{
    // The range 0 to kGammaProbeNumberMax is shared by the calibration write, the print settings
    // and the check after a read.
    return TypedField{field, text}.IntegerIn(0, CCommandFrames::kGammaProbeNumberMax, refusal);
}

BilingualText ApplyGammaCalibrationProbeNumber(CKoraApp& app, const QString& text)
{
    // An empty edit is caught before parsing so that it gets its own message rather than a
    // not-a-number refusal.
    if (text.isEmpty())
        return Message("探管编号不能为空!", "The probe number cannot be empty!");
    BilingualText refusal;
    const std::optional<int> number = TypedGammaProbeNumber(Message("伽马管编号", "Probe number"), text, refusal);
    if (!number)
        return refusal;
    // The text stored is the parsed number's own, not the typed text.
    app.m_strGammaProbeNumber = QString::number(*number);
    return {};
}

std::optional<BilingualText> ReadGammaProbeNumberNotKept(const CKoraApp& app)
{
    const QString& read = app.m_strGammaProbeNumberRead;
    BilingualText unused;
    // When the read text is a valid probe number, nullopt is returned. The refusal is thrown away
    // because the messages below name the read text themselves.
    if (TypedGammaProbeNumber({}, read, unused))
        return std::nullopt;
    // Said as what the probe number must be: "777.0" and "70000" are numbers, but not the probe's.
    const QString& kept = app.m_strGammaProbeNumber;
    // Blank or whitespace-only text gets the empty-number message; any other text is reported
    // quoted, with the allowed range.
    if (read.trimmed().isEmpty())
        return BilingualText{QStringLiteral("探管的编号为空，作业的伽马管编号仍为%1！").arg(kept),
                             QStringLiteral("The probe's number is empty; the job keeps its probe number %1!").arg(kept)};
    const QString max = QString::number(CCommandFrames::kGammaProbeNumberMax);
    return BilingualText{QStringLiteral("探管的编号“%1”不是0到%2之间的整数，作业的伽马管编号仍为%3！").arg(read, max, kept),
                         QStringLiteral("The probe's number \"%1\" is not a whole number from 0 to %2; the job keeps "
                                        "its probe number %3!")
                             .arg(read, max, kept)};
}

QString GammaProbeDateText(const ClockFields& probe)
{
    // Works on a copy so the caller's fields keep the probe's year as counted from 2000.
    ClockFields c = probe;
    c.Year += 2000;
    return ClockDateText(c);
}

QString GammaProbeTimeText(const ClockFields& probe)
{
    return ClockTimeText(probe);
}
