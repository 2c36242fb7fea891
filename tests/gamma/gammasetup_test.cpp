// The gamma probe settings' checks: OK's fixed order (the first failure is said,
// and nothing is taken unless all passed), the two write buttons, and the probe
// clock texts.
#include "base/records.h"
#include "gamma/gammasetup.h"
#include "kora/koraapp.h"

#include <gtest/gtest.h>

namespace {

// What OK takes from the six edits, starting from these members each time.
void Start(CKoraApp& app)
{
    // Each member differs from every value the cases type, so a kept member and a taken one can be
    // told apart.
    app.m_nGammaBase = 5;
    app.m_fGammaScaleDiv = 2.0f;
    app.m_fGammaSensorOffset = 1.5f;
    app.m_nGammaSampleInterval = 16;
    app.m_nGammaDelayMinutes = 60;
    app.m_nGammaStoreInterval = 12;
}

// OK requires a coefficient of 0.01..10, a distance of at least 0, an interval of 12..60 truncated
// to whole seconds, and a delay of 1..10000. The fifth field is never taken by OK, as 99 in the
// last case shows. A single failure, even after passing fields, keeps all five members.
TEST(GammaSetupOk, EveryFieldIsCheckedBeforeAnyIsTaken)
{
    struct Case {
        const char* name;
        GammaSetupFields fields;
        const char* refused; // part of the English message; nullptr: accepted
        int base;
        float scaleDiv, offset;
        int sample, delay;
    };
    // A refusal leaves every member as it was, also those whose fields passed.
    const Case cases[] = {
        {"all fine", {"7", "0.50", "3.25", "", "", "20"}, nullptr, 7, 0.5f, 3.25f, 20, 60},
        {"mud count too long for an int", {"99999999999", "1", "2", "", "", "20"}, "re-enter！", 5, 2.0f, 1.5f, 16, 60},
        {"coefficient 0.005", {"7", "0.005", "3", "", "", "20"}, "（0.01 ~ 10.0）", 5, 2.0f, 1.5f, 16, 60},
        {"coefficient 10", {"7", "10", "3", "", "", "20"}, nullptr, 7, 10.0f, 3.0f, 20, 60},
        {"negative distance", {"7", "1", "-0.1", "", "", "20"}, "re-enter！", 5, 2.0f, 1.5f, 16, 60},
        {"interval 11", {"7", "1", "2", "", "", "11"}, "（12 ~ 60）", 5, 2.0f, 1.5f, 16, 60},
        {"interval 61", {"7", "1", "2", "", "", "61"}, "（12 ~ 60）", 5, 2.0f, 1.5f, 16, 60},
        {"interval 5 after a coefficient and a distance",
         {"7", "0.5", "3.25", "", "", "5"},
         "（12 ~ 60）",
         5,
         2.0f,
         1.5f,
         16,
         60},
        {"interval 12", {"7", "1", "2", "", "", "12"}, nullptr, 7, 1.0f, 2.0f, 12, 60},
        {"interval 60", {"7", "1", "2", "", "", "60"}, nullptr, 7, 1.0f, 2.0f, 60, 60},
        {"interval 30.7 is 30", {"7", "1", "2", "", "", "30.7"}, nullptr, 7, 1.0f, 2.0f, 30, 60},
        {"delay 0", {"7", "1", "2", "0", "", "20"}, "（1 ~ 10000）", 5, 2.0f, 1.5f, 16, 60},
        {"delay 10001", {"7", "1", "2", "10001", "", "20"}, "（1 ~ 10000）", 5, 2.0f, 1.5f, 16, 60},
        {"delay too long for an int",
         {"7", "1", "2", "99999999999", "", "20"},
         "（1 ~ 10000）",
         5,
         2.0f,
         1.5f,
         16,
         60},
        {"delay 10000", {"7", "1", "2", "10000", "99", "20"}, nullptr, 7, 1.0f, 2.0f, 20, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKoraApp app;
        Start(app);
        GammaSetupFields f = c.fields;
        // An empty delay becomes 60, Start's own value, so cases that are not about the delay pass
        // that check; "0" is not empty and stays.
        if (f.delayMinutes.isEmpty())
            f.delayMinutes = QStringLiteral("60");
        const BilingualText refused = ApplyGammaSetup(app, f);
        if (c.refused) {
            EXPECT_TRUE(refused.en.contains(QString::fromUtf8(c.refused))) << refused.en.toStdString();
            EXPECT_FALSE(refused.zh.isEmpty());
        } else {
            EXPECT_TRUE(refused.en.isEmpty()) << refused.en.toStdString();
        }
        EXPECT_EQ(app.m_nGammaBase, c.base);
        EXPECT_FLOAT_EQ(app.m_fGammaScaleDiv, c.scaleDiv);
        EXPECT_FLOAT_EQ(app.m_fGammaSensorOffset, c.offset);
        EXPECT_EQ(app.m_nGammaSampleInterval, c.sample);
        EXPECT_EQ(app.m_nGammaDelayMinutes, c.delay);
        EXPECT_EQ(app.m_nGammaStoreInterval, 12); // OK never takes the storage interval
    }
}

// Text that is no number, in each field that OK or a write button reads: refused
// with the field's name in both languages, and nothing taken.
TEST(GammaSetupOk, TextThatIsNoNumberIsRefusedNamingItsField)
{
    // A pointer to the member lets one loop replace each field of an otherwise fine set in turn.
    struct Field {
        QString GammaSetupFields::*member;
        const char* zh;
        const char* en;
    };
    const Field fields[] = {
        {&GammaSetupFields::base, "泥浆附加计数", "Mud extra count"},
        {&GammaSetupFields::scaleDiv, "环境补偿系数", "Environment coefficient"},
        {&GammaSetupFields::sensorOffset, "与钻头相距(米)", "Distance to bit (m)"},
        {&GammaSetupFields::sampleInterval, "采样间隔(秒)", "Sampling interval (s)"},
        {&GammaSetupFields::delayMinutes, "延时定时(分)", "Start delay (min)"},
    };
    const GammaSetupFields fine{"7", "0.5", "3.25", "100", "10", "20"};
    for (const Field& field : fields) {
        // Empty text, inf, nan, a comma decimal, a trailing unit and an inner blank all count as
        // no number in every one of the five fields.
        for (const char* typed : {"abc", "9,3", "", "inf", "9.3m", "nan", "1 2"}) {
            SCOPED_TRACE(std::string(field.en) + " = \"" + typed + "\"");
            CKoraApp app;
            Start(app);
            GammaSetupFields f = fine;
            f.*(field.member) = QString::fromLatin1(typed);
            const BilingualText refused = ApplyGammaSetup(app, f);
            EXPECT_TRUE(refused.zh.startsWith(QString::fromUtf8(field.zh))) << refused.zh.toStdString();
            EXPECT_TRUE(refused.en.startsWith(QString::fromUtf8(field.en))) << refused.en.toStdString();
            EXPECT_EQ(app.m_nGammaBase, 5);
            EXPECT_EQ(app.m_fGammaScaleDiv, 2.0f);
            EXPECT_EQ(app.m_fGammaSensorOffset, 1.5f);
            EXPECT_EQ(app.m_nGammaSampleInterval, 16);
            EXPECT_EQ(app.m_nGammaDelayMinutes, 60);
        }
    }
    // The write buttons reuse the field names. Timing refuses 12.5 because the delay and the
    // storage interval must be whole. For the sample interval 12.5 is a number, so its message is
    // checked only for the other texts.
    for (const char* typed : {"abc", "9,3", "", "inf", "12.5"}) {
        SCOPED_TRACE(typed);
        CKoraApp app;
        Start(app);
        const BilingualText delay =
            ApplyGammaRecordTiming(app, QString::fromLatin1(typed), QStringLiteral("10"));
        EXPECT_TRUE(delay.en.startsWith(QStringLiteral("Start delay (min)"))) << delay.en.toStdString();
        const BilingualText store =
            ApplyGammaRecordTiming(app, QStringLiteral("100"), QString::fromLatin1(typed));
        EXPECT_TRUE(store.en.startsWith(QStringLiteral("Storage interval (s)"))) << store.en.toStdString();
        const GammaSampleIntervalCheck sample = ApplyGammaSampleInterval(app, QString::fromLatin1(typed));
        if (std::string(typed) != "12.5") {
            EXPECT_TRUE(sample.message.zh.startsWith(QStringLiteral("采样间隔(秒)")))
                << sample.message.zh.toStdString();
            EXPECT_EQ(app.m_nGammaSampleInterval, 16);
        }
        // A refused timing leaves both the delay and the storage interval unchanged.
        EXPECT_EQ(app.m_nGammaDelayMinutes, 60);
        EXPECT_EQ(app.m_nGammaStoreInterval, 12);
    }
}

// Timing needs a delay of 1..10000 and a storage interval of 1..60, and one failure stores
// neither; both ends of each range pass.
TEST(GammaSetupWrites, TimingTakesBothOrNeitherAndTheIntervalSendsItsWholeNumber)
{
    struct Timing {
        const char* delay;
        const char* store;
        const char* refusedRange;
    };
    for (const Timing& t : {Timing{"0", "10", "（1 ~ 10000）"}, Timing{"10001", "10", "（1 ~ 10000）"},
                            Timing{"5", "0", "（1 ~ 60）"}, Timing{"5", "61", "（1 ~ 60）"}, Timing{"10000", "60", nullptr},
                            Timing{"1", "1", nullptr}}) {
        SCOPED_TRACE(std::string(t.delay) + "/" + t.store);
        CKoraApp app;
        Start(app);
        const BilingualText refused = ApplyGammaRecordTiming(app, QString::fromLatin1(t.delay), QString::fromLatin1(t.store));
        if (t.refusedRange) {
            EXPECT_TRUE(refused.en.contains(QString::fromUtf8(t.refusedRange)));
            EXPECT_EQ(app.m_nGammaDelayMinutes, 60);
            EXPECT_EQ(app.m_nGammaStoreInterval, 12);
        } else {
            EXPECT_TRUE(refused.en.isEmpty());
            // An accepted timing stores exactly the integer value of each text.
            EXPECT_EQ(app.m_nGammaDelayMinutes, QByteArray(t.delay).toInt());
            EXPECT_EQ(app.m_nGammaStoreInterval, QByteArray(t.store).toInt());
        }
    }

    CKoraApp app;
    Start(app);
    // Out-of-range, non-numeric and empty intervals each return a message and leave 16 in place.
    for (const char* refused : {"11", "61", "abc", ""})
        EXPECT_FALSE(ApplyGammaSampleInterval(app, QString::fromLatin1(refused)).message.en.isEmpty()) << refused;
    EXPECT_EQ(app.m_nGammaSampleInterval, 16);
    // 30.7 is cut to 30, which is both stored and returned as the seconds to send.
    const GammaSampleIntervalCheck sent = ApplyGammaSampleInterval(app, QStringLiteral("30.7"));
    EXPECT_TRUE(sent.message.en.isEmpty());
    EXPECT_EQ(app.m_nGammaSampleInterval, 30);
    EXPECT_EQ(static_cast<int>(sent.seconds), 30);
    // 12 and 60 are both accepted, so the range 12..60 is inclusive.
    EXPECT_TRUE(ApplyGammaSampleInterval(app, QStringLiteral("12")).message.en.isEmpty());
    EXPECT_TRUE(ApplyGammaSampleInterval(app, QStringLiteral("60")).message.en.isEmpty());
    EXPECT_EQ(app.m_nGammaSampleInterval, 60);
}

// The probe number goes to the probe as 16 bits and to the job file as an
// integer: only a whole number from 0 to 65535 is taken, as its digits, so the
// two never differ; anything else is refused naming the field, the member kept.
TEST(GammaProbeNumber, OnlyAWholeNumberTheProbeTakesIsStored)
{
    // Surrounding blanks and a leading plus sign are dropped, so the stored text is the number's
    // plain digits. An empty text has its own message, and 12.5 and 1e3 count as numbers that are
    // not whole.
    const struct {
        const char* typed;
        const char* stored; // nullptr: refused
        const char* zh;     // the refusal, or a part of it
        const char* en;
    } cases[] = {
        {"1234", "1234", "", ""},
        {" 42 ", "42", "", ""},
        {"+7", "7", "", ""},
        {"0", "0", "", ""},
        {"65535", "65535", "", ""},
        {"", nullptr, "探管编号不能为空!", "The probe number cannot be empty!"},
        {"abc", nullptr, "伽马管编号：“abc”不是数字，请重新输入！", "Probe number: \"abc\" is not a number; please re-enter!"},
        {"9,3", nullptr, "“9,3”不是数字", "\"9,3\" is not a number"},
        {"5abc", nullptr, "“5abc”不是数字", "\"5abc\" is not a number"},
        {"G-77", nullptr, "“G-77”不是数字", "\"G-77\" is not a number"},
        {"12.5", nullptr, "伽马管编号：“12.5”不是整数，请重新输入！", "Probe number: \"12.5\" is not a whole number"},
        {"1e3", nullptr, "“1e3”不是整数", "\"1e3\" is not a whole number"},
        {"-1", nullptr, "伽马管编号：“-1”不在0到65535之间，请重新输入！",
         "Probe number: \"-1\" is not from 0 to 65535; please re-enter!"},
        {"70000", nullptr, "“70000”不在0到65535之间", "\"70000\" is not from 0 to 65535"},
        {"2147483647", nullptr, "不在0到65535之间", "is not from 0 to 65535"},
        {"1234567890123456789012345678901234567890", nullptr, "不在0到65535之间", "is not from 0 to 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        CKoraApp app;
        app.m_strGammaProbeNumber = QStringLiteral("815");
        const BilingualText refused = ApplyGammaCalibrationProbeNumber(app, QString::fromUtf8(c.typed));
        // An empty expected part is contained in any text; for accepted cases the emptiness check
        // that follows does the work.
        EXPECT_TRUE(refused.zh.contains(QString::fromUtf8(c.zh))) << refused.zh.toStdString();
        EXPECT_TRUE(refused.en.contains(QString::fromUtf8(c.en))) << refused.en.toStdString();
        // A message is returned exactly when the text is refused, and then the member keeps "815".
        EXPECT_EQ(refused.zh.isEmpty(), c.stored != nullptr);
        EXPECT_EQ(app.m_strGammaProbeNumber, QString::fromUtf8(c.stored ? c.stored : "815"));
    }
}

// The number the probe tells of itself, read with its calibration: one the probe
// could not hold as 16 bits leaves the job's own, and is said to be no whole number
// from 0 to 65535, or empty, not "no number" (777.0 and 70000 are numbers).
TEST(GammaProbeNumber, OneReadThatIsNoProbeNumberIsSaidForWhatItIs)
{
    const struct {
        const char* read;
        const char* zh; // nullptr: taken, nothing said
        const char* en;
    } cases[] = {
        {"815", nullptr, nullptr},
        {"65535", nullptr, nullptr},
        {"777.0", "探管的编号“777.0”不是0到65535之间的整数，作业的伽马管编号仍为777！",
         "The probe's number \"777.0\" is not a whole number from 0 to 65535; the job keeps its probe number 777!"},
        {"70000", "探管的编号“70000”不是0到65535之间的整数，作业的伽马管编号仍为777！",
         "The probe's number \"70000\" is not a whole number from 0 to 65535; the job keeps its probe number 777!"},
        {"-1", "探管的编号“-1”不是0到65535之间的整数，作业的伽马管编号仍为777！",
         "The probe's number \"-1\" is not a whole number from 0 to 65535; the job keeps its probe number 777!"},
        {"G0815", "探管的编号“G0815”不是0到65535之间的整数，作业的伽马管编号仍为777！",
         "The probe's number \"G0815\" is not a whole number from 0 to 65535; the job keeps its probe number 777!"},
        {"%1", "探管的编号“%1”不是0到65535之间的整数，作业的伽马管编号仍为777！",
         "The probe's number \"%1\" is not a whole number from 0 to 65535; the job keeps its probe number 777!"},
        {"", "探管的编号为空，作业的伽马管编号仍为777！",
         "The probe's number is empty; the job keeps its probe number 777!"},
        {"  ", "探管的编号为空，作业的伽马管编号仍为777！",
         "The probe's number is empty; the job keeps its probe number 777!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        CKoraApp app;
        app.m_strGammaProbeNumber = QStringLiteral("777");
        app.m_strGammaProbeNumberRead = QString::fromUtf8(c.read);
        // No value means the read number was taken and nothing is said. Otherwise the message
        // quotes the read text verbatim, "%1" included, and names the number the job keeps.
        const std::optional<BilingualText> said = ReadGammaProbeNumberNotKept(app);
        ASSERT_EQ(said.has_value(), c.zh != nullptr);
        if (!said)
            continue;
        EXPECT_EQ(said->zh, QString::fromUtf8(c.zh));
        EXPECT_EQ(said->en, QString::fromUtf8(c.en));
        // Whenever something is said the job's number stays 777; the cases that are taken are
        // skipped here.
        EXPECT_EQ(app.m_strGammaProbeNumber, QStringLiteral("777"));
    }
}

TEST(GammaSetupClock, ProbeYearCountsFrom2000AndFieldsArePadded)
{
    // The year 13 becomes 2013, and every field is padded to two digits.
    const ClockFields probe{13, 2, 5, 7, 3, 9};
    EXPECT_EQ(GammaProbeDateText(probe), "2013/02/05");
    EXPECT_EQ(GammaProbeTimeText(probe), "07:03:09");
}

} // namespace
