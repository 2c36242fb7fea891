/*
 * Tests SendKoraMessage delivery to KoraMessageTarget objects held as KoraWnd, and the typed
 * wParam/lParam accessors. RecordingWindow logs every call and returns 7, so the tests see both
 * the payload and the returned result. Nothing is delivered, and 0 comes back, when the target is
 * destroyed, reports itself closed, has no handler, or lives on another thread. Compile-time
 * concepts check which messages allow pointer access to which parameter.
 */
#include "base/decodedparam.h"
#include "base/messages.h"
#include "base/records.h"

#include <gtest/gtest.h>

#include <QThread>
#include <array>
#include <memory>
#include <vector>

namespace {

struct Received {
    unsigned msg;
    quintptr wParam;
    qintptr lParam;
};

// Derives from QObject as well, so it can be stored in a KoraWnd and moved to another thread.
class RecordingWindow : public QObject, public KoraMessageTarget {
public:
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override
    {
        got.push_back({msg, wParam, lParam});
        // A fixed non-zero result, so a delivered call can be told apart from the 0 returned when
        // nothing is delivered.
        return 7;
    }
    // Tests set `open` to false to stand for a closed window.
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
    // WM_HISTORY_RECORD is expected to be WM_USER + 3.
    EXPECT_EQ(wnd.got[0].msg, WM_USER + 3);
    EXPECT_EQ(wnd.got[0].wParam, 42u);
    EXPECT_EQ(wnd.got[0].lParam, -3);
}

TEST(KoraMessages, NullClosedOrForeignTargetReceivesNothing)
{
    KoraWnd stored;
    {
        auto wnd = std::make_unique<RecordingWindow>();
        // The window dies at the end of this block. KoraWnd then reads as null, as checked below,
        // so the send finds no target.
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
    // `elsewhere` has been moved to a thread that is never started, and the send does not reach
    // across threads.
    EXPECT_EQ(SendKoraMessage(&elsewhere, WM_PROBE_INFO), 0);
    EXPECT_TRUE(elsewhere.got.empty());
}

namespace {

// Reading a parameter as a pointer compiles only where the message carries one.
template <unsigned Msg> concept WParamReadable = requires(quintptr w) { KoraWParam<Msg>(w); };
// Each concept holds only if the accessor call compiles for that message.
template <unsigned Msg> concept LParamReadable = requires(qintptr l) { KoraLParam<Msg>(l); };

static_assert(WParamReadable<WM_PROBE_CLOCK_READ> && !LParamReadable<WM_PROBE_CLOCK_READ>);
static_assert(WParamReadable<WM_DEPTH_SENSORS> && LParamReadable<WM_DEPTH_SENSORS>);
static_assert(!WParamReadable<WM_HISTORY_COUNT> && !LParamReadable<WM_HISTORY_COUNT>);
static_assert(WParamReadable<WM_HISTORY_RECORD> && !LParamReadable<WM_HISTORY_RECORD>); // lParam: the number
// For WM_GAMMA_CLOCK_SET, wParam reads back as a pointer to const ClockFields.
static_assert(std::is_same_v<decltype(KoraWParam<WM_GAMMA_CLOCK_SET>(0)), const ClockFields*>);

} // namespace

TEST(KoraMessages, TypedPayloadsArriveAsSentAndNumbersStayNumbers)
{
    RecordingWindow wnd;
    const std::array<std::uint8_t, 8> bytes{1, 2, 3, 4, 5, 6, 7, 8};
    const int hookLoad = 1234;
    EXPECT_EQ(SendKoraMessage<WM_DEPTH_SENSORS>(&wnd, bytes.data(), &hookLoad), 7);
    const DecodedParam value{7, 1.5f, 0.1f, 0};
    SendKoraMessage<WM_DECODED_VALUE>(&wnd, &value); // no samples: lParam 0
    SendKoraMessage<WM_HISTORY_RECORD>(&wnd, nullptr, -3);

    ASSERT_EQ(wnd.got.size(), 3u);
    EXPECT_EQ(wnd.got[0].msg, WM_DEPTH_SENSORS);
    EXPECT_EQ(KoraWParam<WM_DEPTH_SENSORS>(wnd.got[0].wParam), bytes.data());
    EXPECT_EQ(*KoraLParam<WM_DEPTH_SENSORS>(wnd.got[0].lParam), 1234);
    EXPECT_EQ(KoraWParam<WM_DECODED_VALUE>(wnd.got[1].wParam), &value);
    EXPECT_EQ(KoraLParam<WM_DECODED_VALUE>(wnd.got[1].lParam), nullptr);
    // The null lParam is carried as the number 0, and the accessor turns it back into nullptr.
    EXPECT_EQ(wnd.got[1].lParam, 0);
    EXPECT_EQ(wnd.got[2].wParam, 0u);
    EXPECT_EQ(wnd.got[2].lParam, -3);
}
