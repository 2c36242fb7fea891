// hxmwd-tool depth --root DIR [--job FILE] [--lang 0|1] < ACTIONS: the depth engine
// set up as the program sets it up (the job file read as its start reads it, the
// gamma section with the sensor offset included) and opened as the depth panel opens
// it (on DIR made as the program makes its root; its messages in the language given,
// English by default), fed one reading or panel action a line:
//   COUNT<TAB>RAW      an answer of the depth unit (encoder count, hook-load value)
//   ref V | block V | addblock V | joint V | bit V | hole V    the panel's entries
//   correct            button 1078      nextjoint    timer 5
//   override N (0..2)  autotrack N (0/1)   reset   the encoder reference
//   wait MS            time passes for the engine's timers (timer 5)
//   stop | read        button 1070: reading stops; reading starts (its flush)
//   close | open       the panel closed (answered Yes) and opened again (stopped)
//   drilltable         the drill-table dialog opened: the table read from its file
//   newjob             File>New with clearing, on the same job file: the engine's part
//                      of it (what is pending goes to the old files, or is said dropped)
//                      around the clear of the history files
//   gamma COUNT [AT]   a gamma count decoded now (or at AT, yyyy-MM-ddTHH:mm:ss, local
//                      time), kept as the decoded pane keeps it; the rows table Gamma
//                      holds at the start count as re-stamped, as in the program
// Reading runs from the start, as with no panel.
// After each line: m_nDrillState, RefHookLoad, HookLoad, BlockHeight, KellyIn,
// JointLength, JointValue2, BitDepth, HoleDepth ("%.3f") and the kept records,
// tab-separated. The snapshot and Depth.dat are written under DIR/com_dat as the
// engine writes them, and the snapshot once more at the end while a failure left work
// for later, as the program's close does with the panel open; the gamma records of DIR/com_dat/GammaDecodeData.db, when
// it exists, are the ones a correction re-stamps.
#include "base/clock.h"
#include "base/sectionjournal.h"
#include "base/typednumber.h"
#include "base/windowtimers.h"
#include "depth/depthengine.h"
#include "depth/depthfiles.h"
#include "depth/depthview.h"
#include "kora/koraapp.h"
#include "kora/sheetimport.h"
#include "mainframe/decodedpane.h"
#include "mainframe/gammarecords.h"
#include "toolcommand.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// The panel as the engine sees it: its texts, and whether reading runs.
class ToolView final : public IDepthView {
public:
    void SetControlText(int id, const QString& text) override { m_texts.SetControlText(id, text); }
    QString ControlText(int id) const override { return m_texts.ControlText(id); }
    void EnableDrillingLocked(bool enable) override { m_texts.EnableDrillingLocked(enable); }
    void Repaint() override { m_texts.Repaint(); }
    bool ReadingRuns() const override { return reading; }

    bool reading = true;
    bool open = true;

private:
    DepthReadouts m_texts;
};

const char kUsage[] = "usage: hxmwd-tool depth --root DIR [--job FILE] [--lang 0|1] < ACTIONS";

QString StateLine(const CKoraApp& app)
{
    const DepthState& s = app.m_depthState;
    QStringList cells{QString::number(app.m_nDrillState)};
    for (float v : {s.RefHookLoad, s.HookLoad, s.BlockHeight, s.KellyIn, s.JointLength, s.JointValue2, s.BitDepth,
                    s.HoleDepth})
        cells << DepthEngine::Number(v);
    cells << QString::number(app.m_vecDepthData.size());
    return cells.join(QLatin1Char('\t'));
}

// Applies one line of input; false with `why` set when it cannot be read.
bool Apply(CKoraApp& app, const IClock& clock, DepthEngine& engine, ToolView& view, FakeTimerClock& timers,
           const QString& line, QString& why)
{
    const QStringList reading = line.split(QLatin1Char('\t'));
    if (reading.size() == 2) {
        bool okCount = false;
        bool okRaw = false;
        const int count = reading[0].trimmed().toInt(&okCount);
        const uint raw = reading[1].trimmed().toUInt(&okRaw);
        if (!okCount || !okRaw || raw > 0xFFFF) {
            why = QStringLiteral("a reading is COUNT<TAB>RAW: a 32-bit count and a sensor value 0..65535");
            return false;
        }
        // Readings come only while the panel polls the unit.
        if (!view.open || !view.reading) {
            why = QStringLiteral("no reading comes while the panel is closed or reading is stopped");
            return false;
        }
        engine.OnDepthSensors(count, static_cast<int>(raw));
        return true;
    }
    const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        why = QStringLiteral("empty line");
        return false;
    }
    const QString& action = words[0];
    // Decoding goes on whether the panel is open or not.
    if (action == QLatin1String("gamma")) {
        const float count = words.size() >= 2 && words.size() <= 3 ? TypedFloat(words[1]).value_or(NAN) : NAN;
        const QDateTime at = words.size() == 3 ? QDateTime::fromString(words[2], Qt::ISODate) : clock.Now();
        if (!std::isfinite(count) || !at.isValid()) {
            why = QStringLiteral("'gamma' takes a count and, after it, the time yyyy-MM-ddTHH:mm:ss");
            return false;
        }
        GammaData kept;
        KeepDecodedGamma(app, KoraDateTime::FromQDateTime(at), count, DecodedPaneLogic::kGammaDepthLagSeconds, kept);
        return true;
    }
    const QStringList bareActions{QStringLiteral("correct"), QStringLiteral("nextjoint"), QStringLiteral("reset"),
                                  QStringLiteral("stop"),    QStringLiteral("read"),      QStringLiteral("close"),
                                  QStringLiteral("open"),    QStringLiteral("drilltable"), QStringLiteral("newjob")};
    const bool bare = bareActions.contains(action);
    if (bare && words.size() != 1) {
        why = QStringLiteral("'%1' takes no value").arg(action);
        return false;
    }
    // A closed panel takes nothing but its opening; File>New is the main window's.
    if (!view.open && action != QLatin1String("open") && action != QLatin1String("newjob")) {
        why = QStringLiteral("the panel is closed: only 'open' or 'newjob'");
        return false;
    }
    if (action == QLatin1String("open") || action == QLatin1String("close")) {
        if (view.open == (action == QLatin1String("open"))) {
            why = QStringLiteral("the panel is %1 already").arg(view.open ? "open" : "closed");
            return false;
        }
        if (view.open) {
            engine.WriteSnapshot();
            engine.Close();
        } else {
            engine.Open();
            view.reading = false;
        }
        view.open = !view.open;
        return true;
    }
    if (action == QLatin1String("read") || action == QLatin1String("stop")) {
        if (view.reading == (action == QLatin1String("read"))) {
            why = QStringLiteral("reading is %1 already").arg(view.reading ? "on" : "off");
            return false;
        }
        view.reading = !view.reading;
        if (view.reading)
            engine.OnReadingStart();
        return true;
    }
    if (action == QLatin1String("drilltable")) {
        engine.LoadDrillTable(true);
        return true;
    }
    if (action == QLatin1String("newjob")) {
        engine.NewJob(true);
        return true;
    }
    if (words.size() == 1) {
        if (action == QLatin1String("correct"))
            engine.OnCorrectButton();
        else if (action == QLatin1String("nextjoint"))
            engine.AddNextJoint();
        else if (action == QLatin1String("reset"))
            engine.ResetEncoderReference();
        else {
            why = QStringLiteral("unknown action '%1'").arg(action);
            return false;
        }
        return true;
    }
    if (words.size() != 2) {
        why = QStringLiteral("'%1' takes one value").arg(action);
        return false;
    }
    bool ok = false;
    if (action == QLatin1String("override") || action == QLatin1String("autotrack")
        || action == QLatin1String("wait")) {
        const int n = words[1].toInt(&ok);
        const int top = action == QLatin1String("override") ? 2 : action == QLatin1String("autotrack") ? 1 : 86400000;
        if (!ok || n < 0 || n > top) {
            why = QStringLiteral("'%1' takes a whole number 0..%2").arg(action).arg(top);
            return false;
        }
        if (action == QLatin1String("override"))
            engine.SetDrillOverride(n);
        else if (action == QLatin1String("autotrack"))
            engine.SetAutoTrack(n);
        else
            timers.Advance(n);
        return true;
    }
    const std::optional<float> typed = TypedFloat(words[1]);
    if (!typed) {
        why = QStringLiteral("'%1' is not a number").arg(words[1]);
        return false;
    }
    const float v = *typed;
    // The panel refuses a depth or length beyond any well; so does its script.
    if (action != QLatin1String("ref") && !WithinWell(v)) {
        why = QStringLiteral("'%1' is beyond any well (\u00b1%2 m)").arg(words[1]).arg(kWellLimitM, 0, 'f', 0);
        return false;
    }
    if (action == QLatin1String("ref"))
        engine.EnterRefHookLoad(v);
    else if (action == QLatin1String("block"))
        engine.EnterBlockHeight(v);
    else if (action == QLatin1String("addblock"))
        engine.AddBlockHeight(v);
    else if (action == QLatin1String("joint"))
        engine.EnterJointLength(v);
    else if (action == QLatin1String("bit"))
        engine.EnterBitDepth(v);
    else if (action == QLatin1String("hole"))
        engine.EnterHoleDepth(v, words[1]);
    else {
        why = QStringLiteral("unknown action '%1'").arg(action);
        return false;
    }
    return true;
}

int RunDepth(const QStringList& args)
{
    QString root;
    QString job;
    int language = 1; // English, as gamma and report
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--root") && i + 1 < args.size())
            root = args[++i];
        else if (args[i] == QLatin1String("--job") && i + 1 < args.size())
            job = args[++i];
        else if (args[i] == QLatin1String("--lang") && i + 1 < args.size() &&
                 (args[i + 1] == QLatin1String("0") || args[i + 1] == QLatin1String("1")))
            language = args[++i].toInt();
        else
            return ToolUsageError(kUsage);
    }
    if (root.isEmpty())
        return ToolUsageError(kUsage);

    // The gamma database goes through QtSql, which wants an application object.
    int argc = 1;
    char name[] = "hxmwd-tool";
    char* argv[] = {name, nullptr};
    QCoreApplication qtApp(argc, argv);

    CKoraApp app;
    app.m_nLanguage = language;
    // The root and its folders are made as the program makes them.
    app.m_dataRoot = DataRoot(DataRoot::Resolve(root, {}));
    if (!app.m_dataRoot.EnsureFolders())
        return ToolError(QStringLiteral("cannot make the data root %1 and its folders").arg(root));
    app.SetDataFilePath(job);
    // The program's start on the job: the sections the engine works with besides
    // those the panel's opening reads (the gamma sensor offset). A job that is not
    // there is said once, by the opening.
    app.InitJobDefaults();
    if (DepthFiles::Look(app.m_strDataFilePath) == DepthFiles::Found::Readable) {
        FinishSectionWrite(app.m_strDataFilePath);
        app.LoadJobFileAtStart();
    }
    // Loaded as the program loads them: the rows read count as stamped, so a
    // correction re-stamps only rows that come after them.
    if (QFileInfo::exists(app.m_dataRoot.ComDat(QStringLiteral("GammaDecodeData.db"))) && app.OpenGammaDatabase())
        LoadGammaDataIfEmpty(app);

    SystemClock clock;
    FakeTimerClock timers;
    ToolView view;
    DepthEngine engine(app, timers, clock, &view);
    engine.Open();

    std::string text;
    int number = 0;
    while (std::getline(std::cin, text)) {
        ++number;
        QString line = QString::fromUtf8(text);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        QString why;
        if (!Apply(app, clock, engine, view, timers, line, why)) {
            std::fflush(stdout);
            return ToolError(QStringLiteral("line %1: %2").arg(number).arg(why));
        }
        ToolLine(StateLine(app));
    }
    // The end of the actions is the program's close, the panel's question answered Yes:
    // what a failure left for later goes into the snapshot, as the close writes it.
    if (view.open && !engine.m_bSnapshotHeld && engine.m_pending.Any())
        app.SaveDepthTempData(engine.Snapshot());
    return 0;
}

ToolCommandRegistration reg("depth", kUsage, RunDepth);

} // namespace
