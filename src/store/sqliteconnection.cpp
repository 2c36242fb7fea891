#include "store/sqliteconnection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

SqliteConnection::SqliteConnection() : m_name(QStringLiteral("kora-") + QUuid::createUuid().toString(QUuid::Id128))
{
}

SqliteConnection::~SqliteConnection()
{
    Close();
    QSqlDatabase::removeDatabase(m_name);
}

bool SqliteConnection::Open(const QString& path, const QString& createTable, const QString& table,
                            const QStringList& columns)
{
    Close();
    m_error.clear();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(path);
    if (!db.open()) {
        m_error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    if (!q.exec(createTable)) {
        m_error = q.lastError().text();
        db.close();
        return false;
    }
    const QSqlRecord rec = db.record(table);
    QStringList have;
    for (int i = 0; i < rec.count(); ++i)
        have << rec.fieldName(i);
    if (have != columns) {
        m_error = QStringLiteral("Table %1 has columns (%2), expected (%3)")
                      .arg(table, have.join(QLatin1String(", ")), columns.join(QLatin1String(", ")));
        db.close();
        return false;
    }
    return true;
}

void SqliteConnection::Close()
{
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
}

bool SqliteConnection::IsOpen() const
{
    return QSqlDatabase::contains(m_name) && Database().isOpen();
}
