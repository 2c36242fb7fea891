/*
 * Stores gamma samples in the Gamma table of an SQLite file through SqliteConnection, which owns
 * the database, its cached prepared statements and the last driver failure. Open creates the
 * table, and every later statement checks IsOpen first. Every method that reads or changes rows
 * first calls SettleOldRows, so rows held over from the previous job are deleted before anything
 * touches the table. SetDepths runs its own transaction and syncs the file's folder afterwards.
 * Load streams rows in rowid order and parses each time key by hand.
 */
#include "store/gammadatabase.h"

#include "base/binaryfile.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cerrno>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

namespace {
// Insert stores times in this fixed two-digit form, which is the 19-character shape TimeFromKey
// expects when Load reads them back.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Open hands this and kNotWritable to the connection's Outcome, which chooses the message for how
// the open went.
const StoreStatus kOpenFailed =
    StoreStatus::Fail(QStringLiteral("没有找到伽马解码记录数据库，将会影响伽马解码记录功能，请确认。"),
                      QStringLiteral("Cannot found gamma decoding database, it will affect the gamma decoding!"));
const StoreStatus kNotWritable =
    StoreStatus::Fail(QStringLiteral("无法写入伽马解码记录数据库，将会影响伽马解码记录功能，请确认。"),
                      QStringLiteral("Cannot write the gamma decoding database, it will affect the gamma decoding!"));
const StoreStatus kNoSuchRow = StoreStatus::Fail(QStringLiteral("伽马解码数据库中没有这条伽马记录!"),
                                                 QStringLiteral("No such gamma record in the gamma decode database!"));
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
    // The float is widened to double and rounded through its text form. For example, 1.23456f with
    // 3 decimals becomes "1.235" and is stored as 1.235, not as the float's longer binary
    // expansion.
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

// Asks the connection why the opened path is unusable, with NotOpen's message as the base text,
// and repacks the result as a failure.
StoreStatus GammaDatabase::Unopened() const
{
    const BilingualText text = m_conn.UnusableText(NotOpen().message);
    return StoreStatus::Fail(text.zh, text.en);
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
    return m_conn.Outcome(path, m_conn.Open(path, create, QStringLiteral("Gamma"), columns, {}), kOpenFailed,
                          kNotWritable);
}

void GammaDatabase::HoldOldRows(std::function<void()> gone)
{
    m_oldRowsHeld = true;
    m_oldRowsGone = std::move(gone);
}

// Clear returns nullopt on success, so !Clear() is true only once the held rows are deleted. A
// closed database counts as still holding them.
bool GammaDatabase::SettleOldRows()
{
    if (!m_oldRowsHeld)
        return true;
    return IsOpen() && !Clear();
}

// The held rows are cleared before the transaction opens, so a later Rollback cannot bring them
// back.
StoreStatus GammaDatabase::Begin()
{
    if (!IsOpen())
        return Unopened();
    if (!SettleOldRows())
        return kUpdateFailed;
    QSqlDatabase db = m_conn.Database();
    if (db.transaction())
        return StoreStatus::Ok();
    m_conn.KeepFailure(db.lastError());
    return kUpdateFailed;
}

StoreStatus GammaDatabase::Commit()
{
    if (!IsOpen())
        return Unopened();
    QSqlDatabase db = m_conn.Database();
    if (db.commit())
        return StoreStatus::Ok();
    // The commit's error is kept before the rollback runs, so the reported failure is the commit's
    // and not the rollback's.
    m_conn.KeepFailure(db.lastError());
    db.rollback();
    return kUpdateFailed;
}

void GammaDatabase::Rollback()
{
    if (IsOpen())
        m_conn.Database().rollback();
}

StoreStatus GammaDatabase::Insert(const QString& timeText, float depth, float cnt, float api, int sample,
                                  const QString& state, int validate, qint64* rowId)
{
    // The column holds a date-time: a text that is none is refused, one- or two-digit fields are kept in one form.
    const QDateTime t = QDateTime::fromString(timeText.trimmed(), QStringLiteral("yyyy-M-d H:m:s"));
    // A closed database, an unparsable time, or held rows that cannot be cleared all give the same
    // InsertFailed status.
    if (!IsOpen() || !t.isValid() || !SettleOldRows())
        return InsertFailed();
    QSqlQuery& q = m_conn.Prepared(QStringLiteral("INSERT INTO Gamma VALUES (?, ?, ?, ?, ?, ?, ?)"));
    const QVariant values[] = {t.toString(kTimeFormat), Rounded(depth, 3), Rounded(cnt, 3), Rounded(api, 3), sample,
                               state, validate};
    // The seven values are bound by position, in the column order of the table that Open creates.
    for (int at = 0; at < 7; ++at)
        q.bindValue(at, values[at]);
    const bool ok = m_conn.Exec(q);
    // The rowid is the statement's until it is finished.
    if (ok && rowId)
        *rowId = q.lastInsertId().toLongLong();
    // The statement is the connection's prepared one, so it is finished only after lastInsertId
    // has been read from it.
    q.finish();
    return ok ? StoreStatus::Ok() : InsertFailed();
}

// Values are bound by position in the statement's order. The affected-row count is read before
// finish, and a count of zero maps to kNoSuchRow rather than to the failure status passed in.
StoreStatus GammaDatabase::ChangeRow(const QString& statement, const QVariantList& values, const StoreStatus& failed)
{
    if (!IsOpen())
        return Unopened();
    if (!SettleOldRows())
        return failed;
    QSqlQuery& q = m_conn.Prepared(statement);
    for (int at = 0; at < values.size(); ++at)
        q.bindValue(at, values[at]);
    if (!m_conn.Exec(q))
        return failed;
    const bool changed = q.numRowsAffected() > 0;
    q.finish();
    return changed ? StoreStatus::Ok() : kNoSuchRow;
}

// Depth, Cnt and API are kept to 6 decimals here, against the 3 Insert uses. Sample is written as
// WholeSample(), and Time is left unchanged.
StoreStatus GammaDatabase::Update(qint64 rowId, const GammaDecodeData& row)
{
    return ChangeRow(
        QStringLiteral("UPDATE Gamma SET Depth = ?, Cnt = ?, API = ?, Sample = ?, State = ?, Validate = ? WHERE rowid = ?"),
        {Rounded(row.Depth, 6), Rounded(row.Cnt, 6), Rounded(row.API, 6), row.WholeSample(), row.State,
         row.Validate, rowId},
        kUpdateFailed);
}

StoreStatus GammaDatabase::UpdateDepth(qint64 rowId, float depth)
{
    return ChangeRow(QStringLiteral("UPDATE Gamma SET Depth = ? WHERE rowid = ?"), {Rounded(depth, 6), rowId},
                     kUpdateFailed);
}

StoreStatus GammaDatabase::SetDepths(std::span<const GammaDepthStamp> stamps)
{
    if (!IsOpen())
        return Unopened();
    // Stamps go to the new job's rows only: none are in the table while the old ones are held.
    if (!SettleOldRows())
        return StoreStatus::Ok();
    // The lambda's error argument is an errno value. With 0, the reason falls back to the driver's
    // kept words when WriteErrorText gives none, and to the bare message when the driver kept no
    // text either.
    QSqlDatabase db = m_conn.Database();
    // Why, with the file: the errno behind SQLite's failure where it gives one, else its own words.
    const auto failed = [this](int error) {
        const QString path = m_conn.Path();
        const BilingualText text{QStringLiteral("更新伽马解码数据库%1出错!").arg(path),
                                 QStringLiteral("Can't update the gamma decode database %1!").arg(path)};
        std::optional<BilingualText> why = WriteErrorText(error);
        if (!why && !m_conn.ErrorText().isEmpty())
            why = m_conn.FailureWords();
        const BilingualText said = why ? WithDetail(text, *why) : text;
        return StoreStatus::Fail(said.zh, said.en);
    };
    if (!db.transaction()) {
        m_conn.KeepFailure(db.lastError());
        return failed(0);
    }
    // Matching on Time as well as rowid means a stamp whose row was deleted, and whose rowid now
    // belongs to a row of another time, updates nothing.
    QSqlQuery& q = m_conn.Prepared(QStringLiteral("UPDATE Gamma SET Depth = ? WHERE rowid = ? AND Time = ?"));
    for (const GammaDepthStamp& stamp : stamps) {
        q.bindValue(0, Rounded(stamp.Depth, 6));
        q.bindValue(1, stamp.RowId);
        q.bindValue(2, TimeKey(stamp.Time));
        // A stamp that matches no row still executes successfully, so only a driver failure rolls
        // back the whole batch.
        if (!m_conn.Exec(q)) {
            db.rollback();
            return failed(0);
        }
        // The query is finished after each row so it can be rebound for the next stamp.
        q.finish();
    }
    if (!db.commit()) {
        m_conn.KeepFailure(db.lastError());
        db.rollback();
        return failed(0);
    }
    // SQLite does not sync the folder its journal's removal, the commit itself, is written to.
    errno = 0;
    if (!MakeDurable(m_conn.Path()))
        return failed(errno != 0 ? errno : EIO);
    return StoreStatus::Ok();
}

StoreStatus GammaDatabase::Delete(qint64 rowId)
{
    return ChangeRow(QStringLiteral("DELETE FROM Gamma WHERE rowid = ?"), {rowId}, kDeleteFailed);
}

StoreStatus GammaDatabase::DeleteAll()
{
    if (!IsOpen())
        return Unopened();
    const std::optional<BilingualText> why = Clear();
    if (!why)
        return StoreStatus::Ok();
    // Clear's reason is appended to the fixed "cannot empty" message.
    const BilingualText text = WithDetail(kClearFailed.message, *why);
    return StoreStatus::Fail(text.zh, text.en);
}

// Clear runs its DELETE directly instead of through SettleOldRows, since SettleOldRows calls
// Clear. The held flag is dropped only after the DELETE succeeds.
std::optional<BilingualText> GammaDatabase::Clear()
{
    if (!IsOpen())
        return m_conn.UnusableText(NotOpen().message);
    QSqlQuery q(m_conn.Database());
    q.prepare(QStringLiteral("DELETE FROM Gamma"));
    if (!m_conn.Exec(q))
        return m_conn.WriteFailureText();
    if (m_oldRowsHeld) {
        m_oldRowsHeld = false;
        // The callback is exchanged out before it is called, so it runs at most once and
        // m_oldRowsGone is empty afterwards.
        if (const auto gone = std::exchange(m_oldRowsGone, {}))
            gone();
    }
    return std::nullopt;
}

namespace {
// A time key "yyyy-MM-dd HH:mm:ss" read by hand: a local QDateTime consults the time
// zone for every row, which dominated the loading of a large store.
KoraDateTime TimeFromKey(std::string_view text)
{
    // Any other length is invalid; for example, a time without zero padding is shorter than 19
    // characters.
    if (text.size() != 19)
        return KoraDateTime{0.0, KoraDateTime::Invalid};
    static constexpr char kShape[] = "dddd-dd-dd dd:dd:dd";
    int fields[6] = {};
    int field = 0;
    // Each 'd' position adds one digit to the current field, and each matching separator moves on
    // to the next field. For example, the tail "07:05:09" gives hour 7, minute 5 and second 9.
    // Range checks are left to FromParts.
    for (std::size_t i = 0; i < 19; ++i) {
        const char c = text[i];
        if (kShape[i] == 'd') {
            if (c < '0' || c > '9')
                return KoraDateTime{0.0, KoraDateTime::Invalid};
            fields[field] = fields[field] * 10 + (c - '0');
        } else if (c != kShape[i]) {
            return KoraDateTime{0.0, KoraDateTime::Invalid};
        } else {
            ++field;
        }
    }
    return KoraDateTime::FromParts(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
}
} // namespace

qint64 GammaDatabase::Count() const
{
    if (!IsOpen())
        return 0;
    QSqlQuery q(m_conn.Database());
    // A failed query and an empty table both give 0, so the two cases cannot be told apart here.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM Gamma")) || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

StoreStatus GammaDatabase::Load(const std::function<void(const GammaDecodeData&)>& each)
{
    if (!IsOpen()) {
        const BilingualText text = m_conn.UnusableText(NotConnected().message);
        return StoreStatus::Fail(text.zh, text.en);
    }
    // The previous job's rows are never handed to the new job.
    if (!SettleOldRows())
        return kReadFailed;
    SqliteRows rows(m_conn, "SELECT Time, Depth, Cnt, API, Sample, State, Validate, rowid FROM Gamma ORDER BY rowid");
    // One row object is reused for every call to each, so a callback that keeps rows must copy
    // them. A State that is not reassigned carries over from the previous row.
    GammaDecodeData row;
    std::string lastState; // the state's bytes: the few words are made into text once each
    bool stateRead = false;
    while (rows.Next()) {
        // A value that is not text (a number, bytes) is read as the driver's text of it.
        const std::string_view time = rows.Text(0);
        // Text gives an empty view when the stored value is not text, so the driver's string for
        // the value is parsed instead.
        row.Time = !time.empty() ? TimeFromKey(time) : TimeFromKey(rows.Value(0).toString().toStdString());
        row.Depth = rows.Float(1);
        row.Cnt = rows.Float(2);
        row.API = rows.Float(3);
        row.Sample = rows.Double(4);
        const std::string_view state = rows.Text(5);
        // A non-text or empty state is converted on every row, and the cache is reset so the next
        // text state is rebuilt. A text state is converted only when its bytes differ from the
        // previous row's.
        if (state.empty()) {
            row.State = rows.Value(5).toString();
            stateRead = false;
        } else if (!stateRead || state != lastState) {
            lastState = state;
            row.State = rows.Value(5).toString();
            stateRead = true;
        }
        row.Validate = rows.Int(6);
        row.RowId = rows.Int64(7);
        each(row);
    }
    // Rows already handed to each stay handed even when the read later fails.
    return rows.Failed() ? kReadFailed : StoreStatus::Ok();
}

StoreStatus GammaDatabase::Load(std::vector<GammaDecodeData>& out)
{
    // Each row handed over is copied into out, since the row object itself is reused.
    return Load([&out](const GammaDecodeData& row) { out.push_back(row); });
}
