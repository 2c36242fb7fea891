#include "store/gammadatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

const StoreStatus kOpenFailed =
    StoreStatus::Fail(QStringLiteral("没有找到伽马解码记录数据库，将会影响伽马解码记录功能，请确认。"),
                      QStringLiteral("Cannot found gamma decoding database, it will affect the gamma decoding!"));
const StoreStatus kNotWritable =
    StoreStatus::Fail(QStringLiteral("无法写入伽马解码记录数据库，将会影响伽马解码记录功能，请确认。"),
                      QStringLiteral("Cannot write the gamma decoding database, it will affect the gamma decoding!"));
const StoreStatus kNoRowToDelete = StoreStatus::Fail(QStringLiteral("没有找到该时间的伽马记录，未删除!"),
                                                     QStringLiteral("No gamma record at that time, nothing deleted!"));
const StoreStatus kUpdateFailed = StoreStatus::Fail(QStringLiteral("更新伽马解码数据库出错!"),
                                                    QStringLiteral("Can't update the gamma decode database!"));
const StoreStatus kDeleteFailed = StoreStatus::Fail(QStringLiteral("删除伽马解码数据库记录出错!"),
                                                    QStringLiteral("Can't delete from the gamma decode database!"));
const StoreStatus kClearFailed = StoreStatus::Fail(QStringLiteral("清空伽马解码数据库出错!"),
                                                   QStringLiteral("Can't empty the gamma decode database!"));
const StoreStatus kReadFailed = StoreStatus::Fail(QStringLiteral("读取伽马解码数据库出错!"),
                                                  QStringLiteral("Can't read the gamma decode database!"));

// The statements keep the numbers as the text forms of their formats did.
double Rounded(float v, int decimals)
{
    return QString::number(static_cast<double>(v), 'f', decimals).toDouble();
}
} // namespace

StoreStatus GammaDatabase::InsertFailed()
{
    return StoreStatus::Fail(QStringLiteral("插入数据库出错!"), QStringLiteral("Insert the database errors!"));
}

StoreStatus GammaDatabase::NotOpen()
{
    return StoreStatus::Fail(QStringLiteral("找不到伽马解码数据库!"), QStringLiteral("Can't find the gamma decode database!"));
}

StoreStatus GammaDatabase::NotConnected()
{
    return StoreStatus::Fail(QStringLiteral("找不到已连接数据库!"), QStringLiteral("Can't find the connected database!"));
}

QString GammaDatabase::TimeKey(const KoraDateTime& time)
{
    return time.Format("%Y-%m-%d %H:%M:%S");
}

StoreStatus GammaDatabase::Open(const QString& path)
{
    const QString create = QStringLiteral("CREATE TABLE IF NOT EXISTS Gamma (Time DATETIME, Depth REAL, Cnt REAL, "
                                          "API REAL, Sample INTEGER, State TEXT, Validate INTEGER)");
    const QStringList columns{QStringLiteral("Time"),   QStringLiteral("Depth"), QStringLiteral("Cnt"),
                              QStringLiteral("API"),    QStringLiteral("Sample"), QStringLiteral("State"),
                              QStringLiteral("Validate")};
    // Rows are updated and deleted by their time.
    const QString index = QStringLiteral("CREATE INDEX IF NOT EXISTS GammaTime ON Gamma (Time)");
    return SqliteConnection::Outcome(m_conn.Open(path, create, QStringLiteral("Gamma"), columns, {index}),
                                     kOpenFailed, kNotWritable);
}

StoreStatus GammaDatabase::Begin()
{
    if (!IsOpen())
        return NotOpen();
    QSqlDatabase db = m_conn.Database();
    if (db.transaction())
        return StoreStatus::Ok();
    m_conn.KeepError(db.lastError().text());
    return kUpdateFailed;
}

StoreStatus GammaDatabase::Commit()
{
    if (!IsOpen())
        return NotOpen();
    QSqlDatabase db = m_conn.Database();
    if (db.commit())
        return StoreStatus::Ok();
    m_conn.KeepError(db.lastError().text());
    db.rollback();
    return kUpdateFailed;
}

void GammaDatabase::Rollback()
{
    if (IsOpen())
        m_conn.Database().rollback();
}

StoreStatus GammaDatabase::Insert(const QString& timeText, float depth, float cnt, float api, int sample,
                                  const QString& state, int validate)
{
    // The column holds a date-time: a text that is none is refused, one- or two-digit fields are kept in one form.
    const QDateTime t = QDateTime::fromString(timeText.trimmed(), QStringLiteral("yyyy-M-d H:m:s"));
    if (!IsOpen() || !t.isValid())
        return InsertFailed();
    QSqlQuery& q = m_conn.Prepared(QStringLiteral("INSERT INTO Gamma VALUES (?, ?, ?, ?, ?, ?, ?)"));
    const bool ok = m_conn.Run(q, {t.toString(kTimeFormat), Rounded(depth, 3), Rounded(cnt, 3), Rounded(api, 3),
                                   sample, state, validate});
    return ok ? StoreStatus::Ok() : InsertFailed();
}

StoreStatus GammaDatabase::Update(const GammaDecodeData& row)
{
    if (!IsOpen())
        return NotOpen();
    QSqlQuery& q = m_conn.Prepared(QStringLiteral(
        "UPDATE Gamma SET Depth = ?, Cnt = ?, API = ?, Sample = ?, State = ?, Validate = ? WHERE Time = ?"));
    const bool ok = m_conn.Run(q, {Rounded(row.Depth, 6), Rounded(row.Cnt, 6), Rounded(row.API, 6),
                                   static_cast<int>(row.Sample), row.State, row.Validate, TimeKey(row.Time)});
    return ok ? StoreStatus::Ok() : kUpdateFailed;
}

StoreStatus GammaDatabase::UpdateDepth(const KoraDateTime& time, float depth)
{
    if (!IsOpen())
        return NotOpen();
    QSqlQuery& q = m_conn.Prepared(QStringLiteral("UPDATE Gamma SET Depth = ? WHERE Time = ?"));
    return m_conn.Run(q, {Rounded(depth, 6), TimeKey(time)}) ? StoreStatus::Ok() : kUpdateFailed;
}

StoreStatus GammaDatabase::Delete(const KoraDateTime& time)
{
    if (!IsOpen())
        return NotOpen();
    QSqlQuery& q = m_conn.Prepared(QStringLiteral(
        "DELETE FROM Gamma WHERE rowid = (SELECT rowid FROM Gamma WHERE Time = ? ORDER BY rowid LIMIT 1)"));
    q.bindValue(0, TimeKey(time));
    if (!m_conn.Exec(q))
        return kDeleteFailed;
    const bool deleted = q.numRowsAffected() > 0;
    q.finish();
    return deleted ? StoreStatus::Ok() : kNoRowToDelete;
}

StoreStatus GammaDatabase::DeleteAll()
{
    if (!IsOpen())
        return NotOpen();
    QSqlQuery q(m_conn.Database());
    q.prepare(QStringLiteral("DELETE FROM Gamma"));
    return m_conn.Exec(q) ? StoreStatus::Ok() : kClearFailed;
}

StoreStatus GammaDatabase::Load(std::vector<GammaDecodeData>& out)
{
    if (!IsOpen())
        return NotConnected();
    QSqlQuery q(m_conn.Database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT Time, Depth, Cnt, API, Sample, State, Validate FROM Gamma ORDER BY rowid"));
    if (!m_conn.Exec(q))
        return kReadFailed;
    while (q.next()) {
        GammaDecodeData row;
        row.Time = KoraDateTime::FromQDateTime(QDateTime::fromString(q.value(0).toString(), kTimeFormat));
        row.Depth = q.value(1).toFloat();
        row.Cnt = q.value(2).toFloat();
        row.API = q.value(3).toFloat();
        row.Sample = q.value(4).toFloat();
        row.State = q.value(5).toString();
        row.Validate = q.value(6).toInt();
        out.push_back(std::move(row));
    }
    return m_conn.Succeeded(q) ? StoreStatus::Ok() : kReadFailed;
}
