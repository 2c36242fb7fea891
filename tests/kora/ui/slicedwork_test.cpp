// Work a window runs in slices on its own thread: its event loop turns between
// the slices under a bar, and Cancel stops the work between two of them.
#include "kora/ui/readaside.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace
{

// Slices that note how often a timer of the window's event loop fired before each.
class CountedSlices final : public SlicedWork
{
  public:
    CountedSlices(int slices, const int& ticks, std::vector<int>& seen) : m_left(slices), m_ticks(ticks), m_seen(seen) {}
    bool Next(const ReadProgress& progress) override
    {
        if (m_left == 0)
            return false;
        m_seen.push_back(m_ticks);
        --m_left;
        progress.Report(static_cast<qint64>(m_seen.size()), static_cast<qint64>(m_seen.size()) + m_left);
        if (m_left == 0)
            m_changed = true;
        return m_left > 0;
    }
    void Cancel() override { m_cancelled = true; }
    bool Changed() const override { return m_changed; }
    bool m_cancelled = false;

  private:
    int m_left;
    const int& m_ticks;
    std::vector<int>& m_seen;
    bool m_changed = false;
};

TEST(SlicedWork, TheEventLoopTurnsBetweenSlicesUnderABar)
{
    QWidget window;
    window.show();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(0);
    std::vector<int> seen;
    std::optional<bool> done;
    RunImportInSlices(&window, 1, std::make_unique<CountedSlices>(5, ticks, seen),
                      [&done](bool changed) { done = changed; });
    // The first slice runs at once; the rest wait for the event loop, under the bar.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(done);
    auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("SheetImportProgress"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done.has_value(); }, 60000));
    EXPECT_TRUE(*done);
    ASSERT_EQ(seen.size(), 5u);
    for (std::size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i], seen[i - 1]) << "the timer fired between slice " << i - 1 << " and " << i;
}

TEST(SlicedWork, CancelStopsTheWorkBetweenSlicesAndNothingIsDone)
{
    QWidget window;
    window.show();
    const int ticks = 0;
    std::vector<int> seen;
    bool doneCalled = false;
    auto work = std::make_unique<CountedSlices>(1000, ticks, seen);
    CountedSlices* slices = work.get();
    RunImportInSlices(&window, 0, std::move(work), [&doneCalled](bool) { doneCalled = true; });
    auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("SheetImportProgress"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("导入数据"));
    ASSERT_TRUE(QTest::qWaitFor([&seen] { return seen.size() >= 3; }, 60000));
    // As the Cancel button does.
    emit dialog->canceled();
    EXPECT_TRUE(slices->m_cancelled);
    const std::size_t after = seen.size();
    for (int turn = 0; turn < 20; ++turn) // the event loop turns on: no slice runs any more
        QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), after);
    EXPECT_FALSE(doneCalled);
}

// Work whose first slice ends it runs in place: no dialog, done at once.
TEST(SlicedWork, SmallWorkRunsInPlace)
{
    QWidget window;
    const int ticks = 0;
    std::vector<int> seen;
    std::optional<bool> done;
    RunImportInSlices(&window, 1, std::make_unique<CountedSlices>(1, ticks, seen),
                      [&done](bool changed) { done = changed; });
    EXPECT_EQ(done, std::optional<bool>(true));
    EXPECT_EQ(window.findChild<QProgressDialog*>(QStringLiteral("SheetImportProgress")), nullptr);
}

} // namespace
