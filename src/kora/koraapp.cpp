/*
 * Defines the application object and the global record tables at their capacities. Every message
 * and question goes through one messenger: the one in m_pMessenger, or else a stderr messenger
 * that lasts for the rest of the program.
 */
#include "kora/koraapp.h"

#include "base/stderrmessenger.h"

CKoraApp theApp;

FixedTable<HistoRecord> g_HistoRecords(kHistoRecordCapacity);
FixedTable<HistoRecord> g_HistoViewRecords(kHistoRecordCapacity);
FixedTable<HistoRecord> g_HistoSelectedPoints(kHistoSelectedCapacity);
FixedTable<GammaData> g_GammaHistTable(kGammaHistCapacity);

IMessenger& CKoraApp::Messenger()
{
    if (m_pMessenger)
        return *m_pMessenger;
    // The stderr messenger is built on first use, and only when no messenger has been set.
    static StderrMessenger headless;
    return headless;
}

void CKoraApp::ShowMessage(const BilingualText& text, MessageKind kind, const QString& caption)
{
    Messenger().Show(kind, m_nLanguage, text.For(m_nLanguage), caption);
}

bool CKoraApp::Ask(const BilingualText& question, MessageKind kind, const QString& caption)
{
    // The answer is Show's result. The text is picked in the language held in m_nLanguage.
    return Messenger().Show(kind, m_nLanguage, question.For(m_nLanguage), caption);
}

void CKoraApp::ShowNotice(FixedNotice notice)
{
    const FixedNoticeText& t = FixedNoticeTextOf(notice);
    // The notice's text and title both come from its fixed table entry, in the current language.
    Messenger().Show(MessageKind::Notice, m_nLanguage, t.text.For(m_nLanguage), t.title.For(m_nLanguage));
}
