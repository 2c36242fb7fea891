#include "base/messages.h"

#include <gtest/gtest.h>

#include <QThread>
#include <memory>
#include <vector>

namespace {

struct Received {
    unsigned msg;
    quintptr wParam;
    qintptr lParam;
};

class RecordingWindow : public QObject, public KoraMessageTarget {
public:
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override
    {
        got.push_back({msg, wParam, lParam});
        return 7;
    }
    bool IsKoraTargetOpen() const override { return open; }

    std::vector<Received> got;
    bool open = true;
};

} // namespace

TEST(KoraMessages, OpenTargetGetsPayloadAndReturnsResult)
{
    RecordingWindow wnd;
    KoraWnd stored = &wnd;
    EXPECT_EQ(SendKoraMessage(stored, WM_HISTORY_RECORD, 42, -3), 7);
    ASSERT_EQ(wnd.got.size(), 1u);
    EXPECT_EQ(wnd.got[0].msg, WM_USER + 3);
    EXPECT_EQ(wnd.got[0].wParam, 42u);
    EXPECT_EQ(wnd.got[0].lParam, -3);
}

TEST(KoraMessages, NullClosedOrForeignTargetReceivesNothing)
{
    KoraWnd stored;
    {
        auto wnd = std::make_unique<RecordingWindow>();
        stored = wnd.get();
    }
    EXPECT_TRUE(stored.isNull());
    EXPECT_EQ(SendKoraMessage(stored, WM_PROBE_INFO), 0);

    RecordingWindow hidden;
    hidden.open = false;
    EXPECT_EQ(SendKoraMessage(&hidden, WM_PROBE_INFO), 0);
    EXPECT_TRUE(hidden.got.empty());

    QObject plain; // a window without a message handler
    EXPECT_EQ(SendKoraMessage(&plain, WM_PROBE_INFO), 0);

    RecordingWindow elsewhere;
    QThread other;
    elsewhere.moveToThread(&other);
    EXPECT_EQ(SendKoraMessage(&elsewhere, WM_PROBE_INFO), 0);
    EXPECT_TRUE(elsewhere.got.empty());
}
