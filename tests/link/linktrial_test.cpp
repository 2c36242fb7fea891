// The link test's trials: what each period counts.
#include "link/linktrial.h"
#include "kora/koraapp.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct TrialRun {
    int answered, retried, failed;
    int periods; // timer periods until the trials were over
};

// Runs a whole test; answers(k) tells whether the ping of period k was answered.
TrialRun RunTest(const std::function<bool(int)>& answers)
{
    CKoraApp model;
    LinkTrial trial;
    trial.Start(model);
    int periods = 0;
    for (;;) {
        model.m_bLinkTestAnswered = answers(periods) ? 1 : 0;
        ++periods;
        if (trial.OnTimer(model) == LinkTrial::Step::Done)
            break;
    }
    return {trial.m_nAnsweredCount, trial.m_nRetriedCount, trial.m_nFailedCount, periods};
}

TEST(LinkTrial, CountsAHundredTrials)
{
    struct Case {
        const char* name;
        std::function<bool(int)> answers;
        TrialRun expected;
    };
    const Case cases[] = {
        // The hundredth count is followed by one more ping, whose period ends the test.
        {"every ping answered", [](int) { return true; }, {100, 0, 0, 101}},
        {"a silent device: two periods a trial", [](int) { return false; }, {0, 0, 100, 201}},
        {"answered only on the retry", [](int k) { return k % 2 == 1; }, {0, 100, 0, 201}},
        // Failed after its retry, then answered at once: the mark does not carry over.
        {"fail, fail, answer", [](int k) { return k % 3 == 2; }, {50, 0, 50, 151}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrialRun r = RunTest(c.answers);
        EXPECT_EQ(r.answered, c.expected.answered);
        EXPECT_EQ(r.retried, c.expected.retried);
        EXPECT_EQ(r.failed, c.expected.failed);
        EXPECT_EQ(r.answered + r.retried + r.failed, LinkTrial::kTrials);
        EXPECT_EQ(r.periods, c.expected.periods);
    }
}

TEST(LinkTrial, StartAndStopClearTheMarks)
{
    CKoraApp model;
    LinkTrial trial;
    trial.Start(model);
    model.m_bLinkTestAnswered = 0;
    trial.OnTimer(model); // silent: the retry mark is set
    EXPECT_EQ(model.m_bLinkTestRetried, 1);
    model.m_bLinkTestAnswered = 1;
    trial.Stop(model);
    EXPECT_EQ(model.m_bLinkTestRetried, 0);
    EXPECT_EQ(model.m_bLinkTestAnswered, 0);
    EXPECT_EQ(trial.Trials(), 0);
}

} // namespace
