#pragma once
// A gamma database for the benchmarks: GammaDecodeData.db with table Gamma of n rows,
// one every 20 s from 2026-03-01 08:00, row i with rowid i + 1.
#include "store/gammadatabase.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <cstdio>
#include <cstdlib>

enum class GammaFillRows {
    Drilling, // every row drilling and valid
    Mixed,    // every tenth row not drilling, every thirteenth invalid, as a job's store holds
};

// The time of row i, one every 20 s from 2026-03-01 08:00 local time.
inline QDateTime GammaFillTime(long i)
{
    static const QDateTime start(QDate(2026, 3, 1), QTime(8, 0));
    return start.addSecs(static_cast<qint64>(i) * 20);
}

// Creates the database at path (exits when it cannot) and fills it in one transaction.
// Row i: depth 1000 + 0.05 i, count 40 + i % 100, API 35 + i % 120, sample 20.
inline void FillGammaDatabase(const QString& path, long n, GammaFillRows kind)
{
    {
        GammaDatabase db;
        if (!db.Open(path)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(path));
            std::exit(1);
        }
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO Gamma VALUES (?, ?, ?, ?, 20, ?, ?)"));
        const bool mixed = kind == GammaFillRows::Mixed;
        for (long i = 0; i < n; ++i) {
            q.addBindValue(GammaFillTime(i).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            q.addBindValue(1000.0 + static_cast<double>(i) * 0.05);
            q.addBindValue(40.0 + static_cast<double>(i % 100));
            q.addBindValue(35.0 + static_cast<double>(i % 120));
            q.addBindValue(mixed && i % 10 == 0 ? QStringLiteral("非钻进") : QStringLiteral("钻进"));
            q.addBindValue(mixed && i % 13 == 0 ? 0 : 1);
            q.exec();
        }
        db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
}
