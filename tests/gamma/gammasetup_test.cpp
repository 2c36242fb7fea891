// The gamma probe settings' checks: OK's fixed order (the first failure stops,
// fields before it stay taken), the two write buttons, and the probe clock texts.
#include "base/records.h"
#include "gamma/gammasetup.h"
#include "kora/koraapp.h"

#include <gtest/gtest.h>

namespace {

// What OK takes from the six edits, starting from these members each time.
void Start(CKoraApp& app)
{
    app.m_nGammaBase = 5;
    app.m_fGammaScaleDiv = 2.0f;
    app.m_fGammaSensorOffset = 1.5f;
    app.m_nGammaSampleInterval = 16;
    app.m_nGammaDelayMinutes = 60;
    app.m_nGammaStoreInterval = 12;
}

TEST(GammaSetupOk, FieldsTakenInOrderUntilTheFirstRefusal)
{
    struct Case {
        const char* name;
        GammaSetupFields fields;
        const char* refusedRange; // part of the English message; nullptr: accepted
        int base;
        float scaleDiv, offset;
        int sample, delay;
    };
    const Case cases[] = {
        {"all fine", {"7", "0.50", "3.25", "", "", "20"}, nullptr, 7, 0.5f, 3.25f, 20, 60},
        {"coefficient 0.005", {"7", "0.005", "3", "", "", "20"}, "（0.01 ~ 10.0）", 7, 2.0f, 1.5f, 16, 60},
        {"coefficient 10", {"7", "10", "3", "", "", "20"}, nullptr, 7, 10.0f, 3.0f, 20, 60},
        {"coefficient not a number", {"7", "x", "3", "", "", "20"}, "（0.01 ~ 10.0）", 7, 2.0f, 1.5f, 16, 60},
        {"negative distance", {"7", "1", "-0.1", "", "", "20"}, "re-enter！", 7, 1.0f, 1.5f, 16, 60},
        {"distance not a number is 0", {"7", "1", "abc", "", "", "20"}, nullptr, 7, 1.0f, 0.0f, 20, 60},
        {"interval 11", {"7", "1", "2", "", "", "11"}, "（12 ~ 60）", 7, 1.0f, 2.0f, 16, 60},
        {"interval 61", {"7", "1", "2", "", "", "61"}, "（12 ~ 60）", 7, 1.0f, 2.0f, 16, 60},
        {"interval 12", {"7", "1", "2", "", "", "12"}, nullptr, 7, 1.0f, 2.0f, 12, 60},
        {"interval 60", {"7", "1", "2", "", "", "60"}, nullptr, 7, 1.0f, 2.0f, 60, 60},
        {"interval 30.7 is 30", {"7", "1", "2", "", "", "30.7"}, nullptr, 7, 1.0f, 2.0f, 30, 60},
        {"interval not a number", {"7", "1", "2", "", "", "x"}, "（12 ~ 60）", 7, 1.0f, 2.0f, 16, 60},
        {"delay 0", {"7", "1", "2", "0", "", "20"}, "（1 ~ 10000）", 7, 1.0f, 2.0f, 20, 60},
        {"delay 10001", {"7", "1", "2", "10001", "", "20"}, "（1 ~ 10000）", 7, 1.0f, 2.0f, 20, 60},
        {"delay 10000", {"7", "1", "2", "10000", "99", "20"}, nullptr, 7, 1.0f, 2.0f, 20, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CKoraApp app;
        Start(app);
        GammaSetupFields f = c.fields;
        if (f.delayMinutes.isEmpty())
            f.delayMinutes = QStringLiteral("60");
        const BilingualText refused = ApplyGammaSetup(app, f);
        if (c.refusedRange) {
            EXPECT_TRUE(refused.en.contains(QString::fromUtf8(c.refusedRange))) << refused.en.toStdString();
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
            EXPECT_EQ(app.m_nGammaDelayMinutes, QByteArray(t.delay).toInt());
            EXPECT_EQ(app.m_nGammaStoreInterval, QByteArray(t.store).toInt());
        }
    }

    CKoraApp app;
    Start(app);
    for (const char* refused : {"11", "61", "abc", ""})
        EXPECT_FALSE(ApplyGammaSampleInterval(app, QString::fromLatin1(refused)).message.en.isEmpty()) << refused;
    EXPECT_EQ(app.m_nGammaSampleInterval, 16);
    const GammaSampleIntervalCheck sent = ApplyGammaSampleInterval(app, QStringLiteral("30.7"));
    EXPECT_TRUE(sent.message.en.isEmpty());
    EXPECT_EQ(app.m_nGammaSampleInterval, 30);
    EXPECT_EQ(static_cast<int>(sent.seconds), 30);
    EXPECT_TRUE(ApplyGammaSampleInterval(app, QStringLiteral("12")).message.en.isEmpty());
    EXPECT_TRUE(ApplyGammaSampleInterval(app, QStringLiteral("60")).message.en.isEmpty());
    EXPECT_EQ(app.m_nGammaSampleInterval, 60);
}

TEST(GammaSetupClock, ProbeYearCountsFrom2000AndFieldsArePadded)
{
    const ClockFields probe{13, 2, 5, 7, 3, 9};
    EXPECT_EQ(GammaProbeDateText(probe), "2013/02/05");
    EXPECT_EQ(GammaProbeTimeText(probe), "07:03:09");
    EXPECT_EQ(LeadingNumber(QStringLiteral(" 1.5e1x")), 15.0);
    EXPECT_EQ(LeadingNumber(QStringLiteral("x1")), 0.0);
}

} // namespace
