// Bilingual messages: the language flag picks the text, questions take the
// scripted answers, headless runs print one MSG line per message.
#include "kora/koraapp.h"
#include "base/messages_text.h"
#include "base/recordingmessenger.h"
#include "base/stderrmessenger.h"

#include <gtest/gtest.h>

#include <QTemporaryFile>
#include <cstdio>

namespace {

// An application in one language whose messages a recording messenger takes.
struct RecordedApp {
    // The recorder gets the scripted answers; it is declared before app, so it is built first and
    // destroyed last, and the structured bindings below rely on this member order.
    explicit RecordedApp(int language, std::initializer_list<bool> answers = {}) : rec(answers)
    {
        app.m_nLanguage = language;
        app.SetMessenger(&rec);
    }
    RecordingMessenger rec;
    CKoraApp app;
};

// Used by several tests as a plain notice that takes no answer.
const BilingualText kMissingFile{QStringLiteral("找不到当前数据文件!"),
                                 QStringLiteral("Can not find the current data file!")};

// Language 0 selects the Chinese text and 1 the English; the caption is "HXMWD" in both, and
// ShowMessage without a kind records Info.
TEST(Messages, LanguageFlagPicksTheTextAndCaptionIsHxmwd)
{
    for (int language : {0, 1}) {
        RecordedApp r(language);
        auto& [rec, app] = r;
        app.ShowMessage(kMissingFile);
        app.ShowMessage(kMissingFile, MessageKind::Error);
        ASSERT_EQ(rec.Entries().size(), 2u);
        for (const auto& e : rec.Entries()) {
            EXPECT_EQ(e.language, language);
            EXPECT_EQ(e.text, language == 0 ? kMissingFile.zh : kMissingFile.en);
            EXPECT_EQ(e.caption, QStringLiteral("HXMWD"));
        }
        EXPECT_EQ(rec.Entries()[0].kind, MessageKind::Info);
        EXPECT_EQ(rec.Entries()[1].kind, MessageKind::Error);
    }
}

// Answers are used only by Ask, in order; when the script runs out, the answer is yes.
TEST(Messages, QuestionsTakeScriptedAnswersThenYes)
{
    for (int language : {0, 1}) {
        RecordedApp r(language, {false, true});
        auto& [rec, app] = r;
        const BilingualText q{QStringLiteral("是否清空先前解码及井深数据"),
                              QStringLiteral("Do you want to  clear the previous decoded and depth data?")};
        // This notice must not consume the scripted false, so the next Ask still gets it.
        app.ShowMessage(kMissingFile); // a notice takes no answer
        EXPECT_FALSE(app.Ask(q));
        EXPECT_TRUE(app.Ask(q, MessageKind::OkCancel));
        EXPECT_TRUE(app.Ask(q)); // script used up
        EXPECT_EQ(rec.Entries()[1].text, q.For(language));
        EXPECT_EQ(rec.Entries()[2].kind, MessageKind::OkCancel);
    }
}

// The notice table has exactly these four entries; each has a Chinese title and text and non-empty
// English ones.
TEST(Messages, FixedNoticesShowTheirTitleAndTextInBothLanguages)
{
    const struct {
        FixedNotice id;
        const char* name;
        int dialog;
        const char* title;
        const char* text;
    } cases[] = {
        {FixedNotice::My_Warnning, "My_Warnning", 205, "消息", "消息发送成功"},
        {FixedNotice::My_FailInfo, "My_FailInfo", 213, "消息", "发送失败"},
        {FixedNotice::My_SetSuccess, "My_SetSuccess", 214, "设置", "司显设置成功"},
        {FixedNotice::My_SetFail, "My_SetFail", 215, "设置", "设置失败"},
    };
    EXPECT_EQ(FixedNoticeTexts().size(), std::size(cases));
    for (const auto& c : cases) {
        const FixedNoticeText& t = FixedNoticeTextOf(c.id);
        EXPECT_STREQ(t.name, c.name);
        EXPECT_EQ(t.dialogId, c.dialog);
        EXPECT_EQ(t.title.zh, QString::fromUtf8(c.title));
        EXPECT_EQ(t.text.zh, QString::fromUtf8(c.text));
        EXPECT_FALSE(t.title.en.isEmpty());
        EXPECT_FALSE(t.text.en.isEmpty());
        for (int language : {0, 1}) {
            RecordedApp r(language);
            auto& [rec, app] = r;
            app.ShowNotice(c.id);
            ASSERT_EQ(rec.Entries().size(), 1u);
            EXPECT_EQ(rec.Entries()[0].kind, MessageKind::Notice);
            // ShowNotice uses the notice's title as the caption, in the window's language.
            EXPECT_EQ(rec.Entries()[0].caption, t.title.For(language));
            EXPECT_EQ(rec.Entries()[0].text, t.text.For(language));
        }
    }
}

// Each line is MSG, a language tag, a kind word and the text, separated by tabs; tab, newline and
// backslash in the text are escaped, so a<TAB>b<LF>c\d becomes a\tb\nc\\d.
TEST(StderrMessenger, FormatsOneTabSeparatedLinePerMessage)
{
    const struct {
        MessageKind kind;
        int language;
        const char* text;
        const char* line;
    } cases[] = {
        {MessageKind::Info, 0, "写入PC机成功!", "MSG\tzh\tinfo\t写入PC机成功!"},
        {MessageKind::Error, 1, "Write to pc success!", "MSG\ten\terror\tWrite to pc success!"},
        {MessageKind::YesNo, 0, "问?", "MSG\tzh\tyesno\t问?"},
        {MessageKind::OkCancel, 1, "Quit?", "MSG\ten\tokcancel\tQuit?"},
        {MessageKind::YesNoDefaultNo, 1, "Clear?", "MSG\ten\tyesno-default-no\tClear?"},
        {MessageKind::Notice, 1, "Send failed", "MSG\ten\tnotice\tSend failed"},
        // line breaks and tabs stay inside the one line
        {MessageKind::Info, 1, "a\tb\nc\\d", "MSG\ten\tinfo\ta\\tb\\nc\\\\d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StderrMessenger::FormatLine(c.kind, c.language, QString::fromUtf8(c.text)), QByteArray(c.line))
            << c.text;
}

// Scripted answers go only to questions: the Info line takes none, q1 gets "no", q2 "yes", q3
// "cancel" (false), and q4, with the script used up, yes.
TEST(StderrMessenger, PrintsAndAnswersQuestionsInOrderThenYes)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    StderrMessenger m({QStringLiteral("no"), QStringLiteral("yes"), QStringLiteral("cancel")}, out);
    EXPECT_TRUE(m.Show(MessageKind::Info, 1, QStringLiteral("note"), QStringLiteral("HXMWD")));
    EXPECT_FALSE(m.Show(MessageKind::YesNo, 1, QStringLiteral("q1"), QStringLiteral("HXMWD")));
    EXPECT_TRUE(m.Show(MessageKind::OkCancel, 0, QStringLiteral("q2"), QStringLiteral("HXMWD")));
    EXPECT_FALSE(m.Show(MessageKind::YesNo, 0, QStringLiteral("q3"), QStringLiteral("HXMWD")));
    EXPECT_TRUE(m.Show(MessageKind::YesNo, 0, QStringLiteral("q4"), QStringLiteral("HXMWD")));

    // Rewound so that everything written can be read back from the start.
    std::rewind(out);
    char buffer[512] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    EXPECT_EQ(QByteArray(buffer, int(n)), QByteArray("MSG\ten\tinfo\tnote\n"
                                                     "MSG\ten\tyesno\tq1\n"
                                                     "MSG\tzh\tokcancel\tq2\n"
                                                     "MSG\tzh\tyesno\tq3\n"
                                                     "MSG\tzh\tyesno\tq4\n"));
}

// Without a script, YesNoDefaultNo answers no and YesNo answers yes; the scripted "yes" went to
// q1.
TEST(StderrMessenger, UnscriptedQuestionsTakeTheirDefault)
{
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    StderrMessenger m({QStringLiteral("yes")}, out);
    EXPECT_TRUE(m.Show(MessageKind::YesNoDefaultNo, 0, QStringLiteral("q1"), QStringLiteral("HXMWD")));
    EXPECT_FALSE(m.Show(MessageKind::YesNoDefaultNo, 0, QStringLiteral("q2"), QStringLiteral("HXMWD")));
    EXPECT_TRUE(m.Show(MessageKind::YesNo, 0, QStringLiteral("q3"), QStringLiteral("HXMWD")));
    std::fclose(out);
}

// Case and surrounding spaces do not matter; yes, ok, 1 and true count as yes, and any other word,
// the empty string included, counts as no.
TEST(StderrMessenger, AnswerWords)
{
    for (const char* yes : {"yes", "YES", "ok", "1", "true", " Yes "})
        EXPECT_TRUE(StderrMessenger::IsYes(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"no", "cancel", "0", "false", "maybe", ""})
        EXPECT_FALSE(StderrMessenger::IsYes(QString::fromLatin1(no))) << no;
}

} // namespace
