#include "store/messagedatabase.h"

#include "store/gammadatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const StoreStatus kOpenFailed =
    StoreStatus::Fail(QStringLiteral("没有找到消息记录数据库，将会影响消息记录功能，请确认"),
                      QStringLiteral("Do not found the message records DB file!"));

StoreStatus Run(QSqlQuery& q)
{
    return q.exec() ? StoreStatus::Ok() : StoreStatus::Fail(q.lastError().text());
}
} // namespace

StoreStatus MessageDatabase::Open(const QString& path)
{
    return m_conn.Open(path, QStringLiteral("CREATE TABLE IF NOT EXISTS SXMessage (message TEXT)"),
                       QStringLiteral("SXMessage"), {QStringLiteral("message")})
        ? StoreStatus::Ok()
        : kOpenFailed;
}

int MessageDatabase::Count() const
{
    if (!IsOpen())
        return 0;
    QSqlQuery q(m_conn.Database());
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM SXMessage")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

StoreStatus MessageDatabase::Load(QStringList& out) const
{
    if (!IsOpen())
        return GammaDatabase::NotConnected();
    QSqlQuery q(m_conn.Database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT message FROM SXMessage ORDER BY rowid"));
    if (StoreStatus s = Run(q); !s)
        return s;
    while (q.next())
        out << q.value(0).toString();
    return StoreStatus::Ok();
}

StoreStatus MessageDatabase::Add(const QString& text)
{
    if (!IsOpen())
        return GammaDatabase::NotConnected();
    QSqlQuery q(m_conn.Database());
    q.prepare(QStringLiteral("INSERT INTO SXMessage (message) VALUES (?)"));
    q.addBindValue(text);
    return Run(q);
}

StoreStatus MessageDatabase::Remove(const QString& text)
{
    if (!IsOpen())
        return GammaDatabase::NotConnected();
    QSqlQuery q(m_conn.Database());
    q.prepare(QStringLiteral(
        "DELETE FROM SXMessage WHERE rowid = (SELECT rowid FROM SXMessage WHERE message = ? ORDER BY rowid LIMIT 1)"));
    q.addBindValue(text);
    return Run(q);
}
