#pragma once
// The program against the simulated depth unit: a job made by a first start with
// the example set-up, and the unit playing a queue of readings, for runs of the
// program under a script.
#include "../depthfixture.h"
#include "store/depthrecords.h"
#include "testsupport.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace depthtest {

constexpr int kTop = 10000;

// The example set-up in a job made by a first start, and the simulated depth unit
// playing `readings` (COUNT<TAB>RAW lines), for runs of the program under a script.
class DepthUnitRun {
public:
    explicit DepthUnitRun(const QStringList& readings)
    {
        EXPECT_TRUE(m_run.isValid());
        const auto first = m_run.runScript(QStringLiteral("quit\n"), {QStringLiteral("HXMWD_FILE_DIALOG=") + Job(),
                                                                       QStringLiteral("HXMWD_PORT_COM1=") + m_run.noPort()});
        EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
        EXPECT_TRUE(SaveExampleSetupIn(m_run.path("root"), Job()));
        EXPECT_TRUE(testsupport::writeAll(m_run.path("readings.txt"), readings.join(QLatin1Char('\n')).toUtf8()));
        m_pty = testsupport::startSimulator(
            m_sim, {QStringLiteral("--devices"), QStringLiteral("instrument,probe,depth"),
                    QStringLiteral("--depth-readings"), m_run.path("readings.txt")});
        EXPECT_FALSE(m_pty.isEmpty());
    }
    ~DepthUnitRun()
    {
        m_sim.terminate();
        m_sim.waitForFinished(10000);
    }

    QString Job() const { return m_run.path("root/job.dat"); }
    QString ComDat(const char* name) const { return m_run.path("root/com_dat/") + QLatin1String(name); }
    // `env` adds NAME=VALUE entries (a preloaded shim).
    testsupport::ProcessResult Run(const QString& script, const QString& language = QStringLiteral("0"),
                                   const QStringList& env = {}) const
    {
        return m_run.runScript(script, Environment() + env, language, {}, 300000);
    }
    // The same run left going in `process`, for a test that ends it itself.
    bool Start(QProcess& process, const QString& script, const QString& language = QStringLiteral("0")) const
    {
        return m_run.startScript(process, script, Environment(), language);
    }
    QString Path(const char* name) const { return m_run.path(name); }
    std::vector<DepthData> DepthFile() const
    {
        std::vector<DepthData> records;
        EXPECT_TRUE(DepthRecords::Load(ComDat("Depth.dat"), records).ok);
        return records;
    }

private:
    QStringList Environment() const
    {
        return {QStringLiteral("HXMWD_ANSWERS=yes,yes,yes,yes"), QStringLiteral("HXMWD_FILE_DIALOG=") + Job(),
                QStringLiteral("HXMWD_PORT_COM1=") + m_pty};
    }
    testsupport::ProgramRun m_run;
    QProcess m_sim;
    QString m_pty;
};

// The unit at `count` with 250 kN on the hook, a reading a line.
inline void Reading(QStringList& lines, int count)
{
    lines << QStringLiteral("%1\t2500").arg(count);
}

// The panel opened on hole and bit at `depth`.
inline QString OpenAt(const char* depth, int language = 0)
{
    return testsupport::connectScript(language) + QStringLiteral("command 32972\n"
                                                          "waitfor CDepthcontrol\n"
                                                          "set CDepthcontrol 1134 %1\n"
                                                          "click CDepthcontrol 1077\n"
                                                          "set CDepthcontrol 1133 %1\n"
                                                          "click CDepthcontrol 1080\n")
                                                          .arg(QLatin1String(depth));
}

inline QString OpenAt1000(int language = 0)
{
    return OpenAt("1000", language);
}

} // namespace depthtest
