// What a clear that failed left of the old job: the mark that lists it, and the
// removal that takes exactly that part and nothing the new job stored.
#include "../store/filesizelimit.h"
#include "../store/memorylimit.h"
#include "kora/pendingclear.h"
#include "store/siderecords.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <optional>
#include <gtest/gtest.h>

TEST(PendingClear, TheMarkReadsBackAndOnlyAsWritten)
{
    const PendingClear begun{QStringLiteral("/d/Data/新.dat"), {}};
    const PendingClear left{
        QStringLiteral("/d/Data/b.dat"),
        {{QStringLiteral("Depth.dat"), 48, QByteArray(32, '\x11'), std::nullopt},
         {QLatin1String(kGammaDatabaseStore), 20000, QByteArray(32, '\x7f'), std::nullopt}}};
    const PendingClear rested{QStringLiteral("/d/Data/c.dat"),
                              {{QStringLiteral("Depth.dat"), 48, QByteArray(32, '\x11'), FilePart{0, QByteArray(32, '\x33')}},
                               {QStringLiteral("DeCode.dat"), 96, QByteArray(32, '\x22'), FilePart{72, QByteArray(32, '\x44')}},
                               {QStringLiteral("GammaHistData.dat"), 24, QByteArray(32, '\x55'), std::nullopt}}};
    for (const PendingClear& mark : {begun, left, rested}) {
        const auto read = DecodePendingClear(EncodePendingClear(mark));
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, mark);
    }
    // An older mark kept the clear's time after the digest: it reads, the time unused.
    EXPECT_EQ(DecodePendingClear("/d/Data/b.dat\nDepth.dat\t48\t" + QByteArray(32, '\x11').toHex() + "\t45352.5"),
              std::optional<PendingClear>(PendingClear{
                  QStringLiteral("/d/Data/b.dat"), {{QStringLiteral("Depth.dat"), 48, QByteArray(32, '\x11'), std::nullopt}}}));
    // The mark of a start before this one held the path alone.
    EXPECT_EQ(DecodePendingClear("/d/Data/b.dat"),
              std::optional<PendingClear>(PendingClear{QStringLiteral("/d/Data/b.dat"), {}}));
    const QByteArray good = EncodePendingClear(left);
    for (const QByteArray& spoiled :
         {good + "\nDeCode.dat\t10", good + "\nDeCode.dat\tx\t" + QByteArray(32, 'a').toHex(),
          good + "\nDeCode.dat\t0\t" + QByteArray(32, 'a').toHex(), good + "\nDeCode.dat\t10\tabcd",
          good + "\nDeCode.dat\t10\t" + QByteArray(32, 'a').toHex() + "\tsoon",
          good + "\nDeCode.dat\t10\t" + QByteArray(32, 'a').toHex() + "\tnan",
          good + "\nDeCode.dat\t10\t" + QByteArray(32, 'a').toHex() + "\t1\t2",
          good + "\nDeCode.dat\t10\t" + QByteArray(32, 'a').toHex() + "\t-1\t" + QByteArray(32, 'b').toHex(),
          good + "\nDeCode.dat\t10\t" + QByteArray(32, 'a').toHex() + "\t4\t" + QByteArray(32, 'b').toHex() + "\t9"})
        EXPECT_FALSE(DecodePendingClear(spoiled)) << spoiled.toStdString();
}

TEST(PendingClear, AFilesOldPartGoesOnlyWhileItIsAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("DeCode.dat"));
    const QByteArray oldJob(96 * 3, 'A');
    ASSERT_TRUE(testsupport::writeAll(path, oldJob));
    const auto old = FileRecords(path, QStringLiteral("DeCode.dat"), false);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->bound, oldJob.size());

    // The new job appended behind it: only the old part goes, once.
    ASSERT_TRUE(testsupport::writeAll(path, oldJob + QByteArray(96, 'B')));
    EXPECT_EQ(RemoveFileRecords(path, *old), OldRecordsRemoval::Removed);
    EXPECT_EQ(testsupport::readAll(path), QByteArray(96, 'B'));
    EXPECT_EQ(RemoveFileRecords(path, *old), OldRecordsRemoval::Changed);
    EXPECT_EQ(testsupport::readAll(path), QByteArray(96, 'B'));

    // Rewritten since: nothing is taken.
    QByteArray rewritten = oldJob;
    rewritten[5] = 'x';
    ASSERT_TRUE(testsupport::writeAll(path, rewritten + QByteArray(96, 'B')));
    EXPECT_EQ(RemoveFileRecords(path, *old), OldRecordsRemoval::Changed);
    EXPECT_EQ(testsupport::readAll(path), rewritten + QByteArray(96, 'B'));
}

// A start stopped after it took the old part away, before it dropped the mark:
// the file then holds only what the new job stored, as the mark was told before
// the file was replaced, or nothing at all. Either is told by the file's bytes
// from a file changed since; nothing is taken.
TEST(PendingClear, AnOldPartTakenAlreadyIsToldFromAChangedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Depth.dat"));
    const QByteArray oldJob(48, 'A');
    const QByteArray newJob(72, 'B');
    ASSERT_TRUE(testsupport::writeAll(path, oldJob));
    const std::optional<OldRecords> old = FileRecords(path, QStringLiteral("Depth.dat"), false);
    ASSERT_TRUE(old);

    // The removal tells what the file will hold before it replaces it.
    ASSERT_TRUE(testsupport::writeAll(path, oldJob + newJob));
    std::optional<FilePart> told;
    EXPECT_EQ(RemoveFileRecords(path, *old,
                                [&](const FilePart& rest) {
                                    EXPECT_EQ(testsupport::readAll(path), oldJob + newJob); // not yet replaced
                                    told = rest;
                                    return true;
                                }),
              OldRecordsRemoval::Removed);
    ASSERT_TRUE(told);
    EXPECT_EQ(*told, (FilePart{newJob.size(), QCryptographicHash::hash(newJob, QCryptographicHash::Sha256)}));
    EXPECT_EQ(testsupport::readAll(path), newJob);
    // Not told: the file stays whole.
    ASSERT_TRUE(testsupport::writeAll(path, oldJob + newJob));
    EXPECT_EQ(RemoveFileRecords(path, *old, [](const FilePart&) { return false; }), OldRecordsRemoval::Failed);
    EXPECT_EQ(testsupport::readAll(path), oldJob + newJob);

    OldRecords rested = *old;
    rested.rest = told;
    const struct {
        const char* what;
        QByteArray bytes;
        const OldRecords& old;
        OldRecordsRemoval removal;
    } cases[] = {
        {"the rest the mark was told", newJob, rested, OldRecordsRemoval::Removed},
        {"empty", {}, *old, OldRecordsRemoval::Removed},
        {"empty, with a rest told", {}, rested, OldRecordsRemoval::Removed},
        {"other records, no rest told", newJob, *old, OldRecordsRemoval::Changed},
        {"the rest with a record more", newJob + QByteArray(24, 'C'), rested, OldRecordsRemoval::Changed},
        {"the rest with a byte changed", QByteArray(71, 'B') + 'b', rested, OldRecordsRemoval::Changed},
        {"an old record left before the rest", oldJob.right(24) + newJob, rested, OldRecordsRemoval::Changed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::writeAll(path, c.bytes));
        EXPECT_EQ(RemoveFileRecords(path, c.old), c.removal);
        EXPECT_EQ(testsupport::readAll(path), c.bytes);
    }
    EXPECT_EQ(RemoveFileRecords(dir.filePath(QStringLiteral("none.dat")), *old), OldRecordsRemoval::Removed);
}

// Records of 24 bytes, each holding its number, so that one lost, doubled or
// shifted shows.
QByteArray NumberedRecords(int from, int count)
{
    QByteArray bytes(static_cast<qsizetype>(count) * 24, '\0');
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(from + i).rightJustified(24, '.');
        std::copy(n.begin(), n.end(), bytes.begin() + static_cast<qsizetype>(i) * 24);
    }
    return bytes;
}

// A file far larger than the memory the clear may take: the old part is measured
// and taken away through a buffer, and exactly the new job's records stay. A write
// that fails leaves the file whole, and no temporary beside it.
TEST(PendingClear, ABigFilesOldPartGoesInBoundedMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Depth.dat"));
    const QByteArray oldJob = NumberedRecords(0, 3'000'000); // 72 MB
    const QByteArray newJob = NumberedRecords(5'000'000, 40'000);
    ASSERT_TRUE(testsupport::writeAll(path, oldJob));
    const auto limited = [] { LimitMemoryToMore(24u << 20); };

    const QByteArray mark = testsupport::runInChild(limited, [&] {
        const auto old = FileRecords(path, QStringLiteral("Depth.dat"), false);
        return old ? EncodePendingClear({QStringLiteral("/d/new.dat"), {*old}}) : QByteArray();
    });
    const auto pending = DecodePendingClear(mark);
    ASSERT_TRUE(pending && pending->left.size() == 1u) << mark.toStdString();
    EXPECT_EQ(pending->left[0].bound, oldJob.size());
    EXPECT_EQ(pending->left[0].digest, QCryptographicHash::hash(oldJob, QCryptographicHash::Sha256));

    ASSERT_TRUE(testsupport::writeAll(path, oldJob + newJob));
    // fileBytes: the most any file may then hold (0: no limit).
    const auto remove = [&](rlim_t fileBytes) {
        return testsupport::runInChild(limited, [&] {
            std::optional<FileSizeLimit> full;
            if (fileBytes > 0)
                full.emplace(fileBytes);
            return QByteArray::number(static_cast<int>(RemoveFileRecords(path, pending->left[0])));
        });
    };
    const auto said = [](OldRecordsRemoval r) { return QByteArray::number(static_cast<int>(r)); };
    EXPECT_EQ(remove(static_cast<rlim_t>(newJob.size() / 2)), said(OldRecordsRemoval::Failed));
    EXPECT_TRUE(testsupport::readAll(path) == oldJob + newJob);
    EXPECT_EQ(remove(0), said(OldRecordsRemoval::Removed));
    EXPECT_TRUE(testsupport::readAll(path) == newJob);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Depth.dat")});
}

TEST(PendingClear, WhatAHistoryFileHolds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("f.dat"));
    const auto snapshot = [](int count) {
        DepthSnapshot s;
        s.HoleDepth = 1000.0f;
        for (int i = 0; i < count; ++i)
            s.Records.push_back(DepthData{});
        const auto bytes = SideRecords::EncodeDepthSnapshot(s);
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    };
    const struct {
        const char* what;
        QByteArray bytes;
        bool asSnapshot;
        bool holds;
    } cases[] = {
        {"empty", {}, false, false},
        {"a record", QByteArray(24, 'd'), false, true},
        {"a snapshot's head without records", snapshot(0), true, false},
        {"a snapshot with a record", snapshot(1), true, true},
        {"a snapshot cut short", snapshot(1).left(30), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(testsupport::writeAll(path, c.bytes));
        EXPECT_EQ(FileHoldsRecords(path, c.asSnapshot), c.holds);
        EXPECT_EQ(FileRecords(path, QStringLiteral("f.dat"), c.asSnapshot).has_value(), c.holds);
    }
    EXPECT_FALSE(FileHoldsRecords(dir.path(), false)); // a folder holds no records
}

TEST(PendingClear, TheOldRowsGoAndTheNewJobsStay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    GammaDatabase db;
    ASSERT_TRUE(db.Open(dir.filePath(QStringLiteral("GammaDecodeData.db"))).ok);
    const auto insert = [&db](int from, int n) {
        for (int i = from; i < from + n; ++i)
            ASSERT_TRUE(db.Insert(QStringLiteral("2024-03-01 10:00:%1").arg(i % 60), static_cast<float>(i),
                                  1.0f, 2.0f, 16, QStringLiteral("钻进"), 1)
                            .ok);
    };
    EXPECT_FALSE(DatabaseRecords(db)); // empty: nothing left
    insert(0, 30);
    const auto old = DatabaseRecords(db);
    ASSERT_TRUE(old);
    EXPECT_EQ(old->bound, 30);
    insert(100, 4);
    EXPECT_EQ(RemoveDatabaseRecords(db, *old), OldRecordsRemoval::Removed);
    std::vector<GammaDecodeData> rows;
    ASSERT_TRUE(db.Load(rows).ok);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.front().Depth, 100.0f);
    // Done already: nothing more goes.
    EXPECT_EQ(RemoveDatabaseRecords(db, *old), OldRecordsRemoval::Removed);
    EXPECT_EQ(db.Count(), 4);

    // The table replaced since (a list imported): its rows are not the old job's.
    ASSERT_TRUE(db.DeleteAll().ok);
    insert(500, 40);
    EXPECT_EQ(RemoveDatabaseRecords(db, *old), OldRecordsRemoval::Changed);
    EXPECT_EQ(db.Count(), 40);
}
