/*
 * Gives each calibration test a CKoraApp on a fresh temporary data root, with a 0x8000-byte zero
 * job file and a recording messenger, and builds the example history records. SetUp runs in a
 * fixed order: the root and its folders exist before the job file is written inside it and set as
 * the data file. The helpers read the job and history files as raw bytes or parse them through
 * CalibrationRecords, and they write whole history lists for a test to start from.
 */
#pragma once
// An application on a data root of its own with an all-zero job file, for the
// calibration dialogs and their logic, and the history records of the examples.
#include "base/recordingmessenger.h"
#include "kora/koraapp.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace calibrationtest {

// The day sets both the date and the underload limit (100 + day), so records from different days
// differ even with the same team and points.
inline HookLoadBiaoDing HookRecord(const QString& team, int day, std::vector<GouazaiData> points)
{
    HookLoadBiaoDing c;
    c.TeamNo = team;
    c.WellNo = QStringLiteral("W-") + team;
    c.Date = KoraDateTime::FromParts(2026, 3, day, 9, 30, 15);
    c.Range = 1000.0f;
    c.UnderloadLimit = 100.0f + static_cast<float>(day);
    c.OverloadLimit = 800.0f;
    c.Points = std::move(points);
    return c;
}

// Layer circumferences step by 100 mm from 1800; only team, day and lines vary between records.
inline JCCSBDF WinchRecord(const QString& team, int day, float lines)
{
    JCCSBDF c;
    c.TeamNo = team;
    c.WellNo = QStringLiteral("W-") + team;
    c.Date = KoraDateTime::FromParts(2026, 4, day, 10, 0, 0);
    c.RopeDiameter = 26.0f;
    c.FirstLayerTurns = 20.0f;
    c.TurnsPerLayer = 30.0f;
    c.Circumference = 1800.0f;
    c.Lines = lines;
    for (std::size_t i = 0; i < c.LayerCircumference.size(); ++i)
        c.LayerCircumference[i] = 1800.0f + 100.0f * static_cast<float>(i);
    return c;
}

class CalibrationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // m_job is derived from the data root below, so the root must be set first.
        m_app.m_dataRoot = DataRoot(m_dir.path());
        ASSERT_TRUE(m_app.m_dataRoot.EnsureFolders());
        m_app.SetMessenger(&m_messages);
        m_job = m_app.m_dataRoot.Data(QStringLiteral("job.dat"));
        // A failed ASSERT in SetUp ends the test before its body runs.
        ASSERT_TRUE(testsupport::writeAll(m_job, QByteArray(0x8000, '\0')));
        m_app.SetDataFilePath(m_job);
    }
    QString ComDat(const char* name) const { return m_app.m_dataRoot.ComDat(QLatin1String(name)); }
    QByteArray Job() const { return testsupport::readAll(m_job); }
    QByteArray HookHistory() const { return testsupport::readAll(ComDat("GouzaiBiaoding.dat")); }
    QByteArray WinchHistory() const { return testsupport::readAll(ComDat("JCCSBDF.dat")); }
    std::vector<HookLoadBiaoDing> HookList()
    {
        std::vector<HookLoadBiaoDing> list;
        // The loader's return value is not checked here.
        CalibrationRecords::LoadHookLoadList(ComDat("GouzaiBiaoding.dat"), list);
        return list;
    }
    std::vector<JCCSBDF> WinchList()
    {
        std::vector<JCCSBDF> list;
        CalibrationRecords::LoadWinchList(ComDat("JCCSBDF.dat"), list);
        return list;
    }
    // The job file's section as the program reads it.
    HookLoadBiaoDing JobHookLoad() const
    {
        HookLoadBiaoDing c;
        CalibrationRecords::LoadHookLoadSection(m_job, c);
        return c;
    }
    JCCSBDF JobWinch() const
    {
        JCCSBDF c;
        CalibrationRecords::LoadWinchSection(m_job, c);
        return c;
    }
    void WriteHookHistory(const std::vector<HookLoadBiaoDing>& list)
    {
        ASSERT_TRUE(CalibrationRecords::RewriteHookLoadList(ComDat("GouzaiBiaoding.dat"), list));
    }
    void WriteWinchHistory(const std::vector<JCCSBDF>& list)
    {
        ASSERT_TRUE(CalibrationRecords::RewriteWinchList(ComDat("JCCSBDF.dat"), list));
    }

    // Members are destroyed in reverse order, so m_app goes before m_messages, which SetUp handed
    // to it, and before the directory that holds its files.
    QTemporaryDir m_dir;
    RecordingMessenger m_messages;
    CKoraApp m_app;
    QString m_job;
};

} // namespace calibrationtest
