/*
 * Keeps the message texts in one SQLite table through a SqliteConnection. Each call checks IsOpen
 * first, so a closed store answers with NotConnected's status and never reaches the driver. Open
 * creates the table when it is missing and lets the connection turn its result into a status.
 * Reads run a fresh query on the connection's database. Add and Remove take a prepared query from
 * the connection and bind the text, so no text is spliced into the SQL.
 */
#include "store/messagedatabase.h"

#include "store/gammadatabase.h"

#include <QSqlQuery>
#include <QVariant>

namespace {
const StoreStatus kOpenFailed =
    StoreStatus::Fail(QStringLiteral("没有找到消息记录数据库，将会影响消息记录功能，请确认"),
                      QStringLiteral("Do not found the message records DB file!"));
const StoreStatus kNotWritable = StoreStatus::Fail(QStringLiteral("无法写入消息记录数据库，将会影响消息记录功能，请确认"),
                                                   QStringLiteral("Cannot write the message records DB file!"));
const StoreStatus kReadFailed = StoreStatus::Fail(QStringLiteral("读取消息记录数据库出错!"),
                                                  QStringLiteral("Can't read the message records database!"));
const StoreStatus kAddFailed =
    StoreStatus::Fail(QStringLiteral("保存消息出错!"), QStringLiteral("Can't save the message!"));
const StoreStatus kRemoveFailed =
    StoreStatus::Fail(QStringLiteral("删除消息出错!"), QStringLiteral("Can't delete the message!"));
} // namespace

StoreStatus MessageDatabase::NotConnected() const
{
    // The connection picks the wording: why the path given to Open is of no use, or else the gamma
    // store's not-connected message as the fallback.
    const BilingualText text = m_conn.UnusableText(GammaDatabase::NotConnected().message);
    return StoreStatus::Fail(text.zh, text.en);
}

StoreStatus MessageDatabase::Open(const QString& path)
{
    const QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS SXMessage (message TEXT)");
    // Outcome chooses between Ok, kOpenFailed and kNotWritable from what Open reported for this
    // path.
    return m_conn.Outcome(path,
                          m_conn.Open(path, create, QStringLiteral("SXMessage"), {QStringLiteral("message")}),
                          kOpenFailed, kNotWritable);
}

int MessageDatabase::Count() const
{
    if (!IsOpen())
        return 0;
    QSqlQuery q(m_conn.Database());
    // A failed exec and an empty result both give 0, so this count alone cannot tell an error from
    // an empty table.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM SXMessage")) || !q.next())
        return 0;
    return q.value(0).toInt();
}

StoreStatus MessageDatabase::Load(QStringList& out) const
{
    if (!IsOpen())
        return NotConnected();
    QSqlQuery q(m_conn.Database());
    // Forward-only because the rows are read once, in order; ORDER BY rowid gives the order of
    // insertion, oldest first.
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT message FROM SXMessage ORDER BY rowid"));
    if (!m_conn.Exec(q))
        return kReadFailed;
    // Texts are appended to out as they arrive and out is never cleared, so a read that fails
    // part-way may already have added some.
    while (q.next())
        out << q.value(0).toString();
    // Succeeded is checked after the loop, so an error that ended the iteration early gives
    // kReadFailed rather than a short list.
    return m_conn.Succeeded(q) ? StoreStatus::Ok() : kReadFailed;
}

StoreStatus MessageDatabase::Add(const QString& text)
{
    if (!IsOpen())
        return NotConnected();
    QSqlQuery& q = m_conn.Prepared(QStringLiteral("INSERT INTO SXMessage (message) VALUES (?)"));
    return m_conn.Run(q, {text}) ? StoreStatus::Ok() : kAddFailed;
}

StoreStatus MessageDatabase::Remove(const QString& text)
{
    if (!IsOpen())
        return NotConnected();
    // Only one row goes even when the same text was added several times: the subquery picks the
    // lowest rowid, the oldest copy. A text that matches no row deletes nothing, and the status
    // then rests on what Run returns.
    QSqlQuery& q = m_conn.Prepared(QStringLiteral(
        "DELETE FROM SXMessage WHERE rowid = (SELECT rowid FROM SXMessage WHERE message = ? ORDER BY rowid LIMIT 1)"));
    return m_conn.Run(q, {text}) ? StoreStatus::Ok() : kRemoveFailed;
}
