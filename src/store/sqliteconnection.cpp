#include "store/sqliteconnection.h"

#include "base/binaryfile.h"
#include "base/linkpath.h"
#include "base/messages_files.h"
#include "store/librarywords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <limits>
#include <sqlite3.h>

namespace {
sqlite3* Handle(const QSqlDatabase& db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// SQLite's primary result code of a failure; a commit's failure comes without its
// code, and the handle still holds it.
int PrimaryCode(const QSqlDatabase& db, const QSqlError& e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok) & 0xFF;
    if (ok)
        return code;
    sqlite3* handle = Handle(db);
    return handle ? sqlite3_errcode(handle) & 0xFF : SQLITE_OK;
}

// SQLite's primary result codes that mean the file cannot be written.
bool IsWriteFailure(int code)
{
    return code == SQLITE_PERM || code == SQLITE_READONLY || code == SQLITE_IOERR || code == SQLITE_FULL ||
           code == SQLITE_CANTOPEN;
}

// Why a file beside the database (its journal) cannot be made: the errno of making
// it as SQLite does. 0 when it can be made now; it is then taken away again.
int MakeErrno(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    errno = 0;
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? 0 : errno;
    ::close(fd);
    ::unlink(name.constData());
    return 0;
}

// The errno behind a failed statement, read before anything else runs on the handle.
// SQLite keeps the system's errno only for a file it could not open or an I/O error,
// and leaves it as it was otherwise; a full disk and a read-only file it tells by its code.
int FailureErrno(const QSqlDatabase& db, int code)
{
    switch (code) {
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        if (sqlite3* handle = Handle(db)) {
            const int error = sqlite3_system_errno(handle);
            // A journal that could not be made beside a database that is there: SQLite
            // tries it again read-only, which leaves ENOENT and hides why. Making it
            // ourselves tells (a full disk, an I/O error); a folder it may not write
            // it tells as read-only; what is left is room.
            if (code == SQLITE_CANTOPEN && error == ENOENT && QFileInfo::exists(db.databaseName())) {
                const int made = MakeErrno(db.databaseName() + QStringLiteral("-journal"));
                return made != 0 ? made : ENOSPC;
            }
            return error;
        }
        return 0;
    case SQLITE_FULL:
        return ENOSPC;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return EACCES;
    default:
        return 0;
    }
}

// How long a statement waits for another program's lock on the file: short, as every
// statement runs on the window thread; past it the database is said to be in use.
constexpr int kBusyWaitMs = 250;
} // namespace

SqliteConnection::SqliteConnection() : m_name(QStringLiteral("kora-") + QUuid::createUuid().toString(QUuid::Id128))
{
}

SqliteConnection::~SqliteConnection()
{
    Close();
    QSqlDatabase::removeDatabase(m_name);
}

SqliteConnection::OpenFailure SqliteConnection::Open(const QString& path, const QString& createTable,
                                                     const QString& table, const QStringList& columns,
                                                     const QStringList& extras)
{
    m_path = path;
    const OpenFailure failure = OpenFile(path, createTable, table, columns, extras);
    m_refused = failure == OpenFailure::NotUsable;
    m_failed = failure == OpenFailure::NotUsable || failure == OpenFailure::NotWritable;
    m_busy = failure == OpenFailure::Busy;
    return failure;
}

SqliteConnection::OpenFailure SqliteConnection::OpenFailureOf(int code)
{
    if (IsSqliteBusy(code))
        return OpenFailure::Busy;
    return IsWriteFailure(code) ? OpenFailure::NotWritable : OpenFailure::NotUsable;
}

void SqliteConnection::ClearFailure()
{
    m_error.clear();
    m_errno = 0;
    m_code = 0;
}

void SqliteConnection::KeepFailure(const QSqlError& error)
{
    const QSqlDatabase db = Database();
    m_error = DriverText(error);
    m_code = PrimaryCode(db, error);
    m_errno = FailureErrno(db, m_code);
}

BilingualText SqliteConnection::FailureWords() const
{
    if (const auto words = SqliteResultWords(m_code, m_errno))
        return *words;
    return LibraryWords(m_error);
}

bool SqliteConnection::Busy() const
{
    return m_busy || IsSqliteBusy(m_code);
}

BilingualText SqliteConnection::InUseText(const QString& path)
{
    const BilingualText busy = *LibraryWordsOf(QStringLiteral("database is locked"));
    return {path + busy.zh, QStringLiteral("%1 is %2").arg(path, busy.en)};
}

SqliteConnection::OpenFailure SqliteConnection::OpenFile(const QString& path, const QString& createTable,
                                                         const QString& table, const QStringList& columns,
                                                         const QStringList& extras)
{
    Close();
    ClearFailure();
    // A folder, FIFO or device is never opened: SQLite could wait on it for ever.
    if (IsNonRegularFile(path))
        return OpenFailure::NotUsable;
    // Opened through a link, its file there or not, as any writer writes through it:
    // the database is made where the link names. One that cannot be followed is refused.
    const WritePath target = ResolveWritePath(path);
    if (target.refused)
        return OpenFailure::NotUsable;
    QDir().mkpath(QFileInfo(target.file).absolutePath());
    QSqlDatabase db = QSqlDatabase::contains(m_name) ? QSqlDatabase::database(m_name, false)
                                                     : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(target.file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyWaitMs));
    if (!db.open()) {
        KeepFailure(db.lastError());
        return OpenFailureOf(m_code);
    }
    // A database that holds tables but not ours belongs to something else: ours is never added to it.
    const QStringList tables = db.tables();
    // Another program's lock hides the tables; the statement below tells it.
    if (!tables.isEmpty() && !tables.contains(table, Qt::CaseInsensitive)) {
        m_error = QStringLiteral("The database holds other tables (%1) and no table %2")
                      .arg(tables.join(QLatin1String(", ")), table);
        db.close();
        return OpenFailure::NotUsable;
    }
    QSqlQuery q(db);
    if (!q.exec(createTable)) {
        KeepFailure(q.lastError());
        db.close();
        return OpenFailureOf(m_code);
    }
    const QSqlRecord rec = db.record(table);
    QStringList have;
    for (int i = 0; i < rec.count(); ++i)
        have << rec.fieldName(i);
    if (have != columns) {
        m_error = QStringLiteral("Table %1 has columns (%2), expected (%3)")
                      .arg(table, have.join(QLatin1String(", ")), columns.join(QLatin1String(", ")));
        db.close();
        return OpenFailure::NotUsable;
    }
    // A file that can only be read still serves its rows, without the extras; a
    // write taken back at once tells whether new rows could be kept. One another
    // program is writing stays open as well, its notice saying it is in use.
    for (const QString& statement : extras)
        if (!q.exec(statement))
            KeepFailure(q.lastError());
    bool writable = true;
    if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next()) {
        const QString version = q.value(0).toString();
        q.finish();
        if (db.transaction()) {
            writable = q.exec(QStringLiteral("PRAGMA user_version = ") + version);
            if (!writable)
                KeepFailure(q.lastError());
            db.rollback();
        }
    }
    return writable ? OpenFailure::None : OpenFailure::ReadOnly;
}

QString SqliteConnection::DriverText(const QSqlError& error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

StoreStatus SqliteConnection::Outcome(const QString& path, OpenFailure failure, const StoreStatus& notUsable,
                                      const StoreStatus& notWritable) const
{
    const auto withDetail = [this](const BilingualText& text) {
        return m_error.isEmpty() ? text : WithDetail(text, FailureWords());
    };
    switch (failure) {
    case OpenFailure::None:
        return StoreStatus::Ok();
    case OpenFailure::Busy: {
        const BilingualText text = WithDetail(notWritable.message, InUseText(path));
        return StoreStatus::Fail(text.zh, text.en);
    }
    case OpenFailure::NotWritable: {
        const BilingualText text = withDetail(UnreadableFileText(path).value_or(notWritable.message));
        return StoreStatus::Fail(text.zh, text.en);
    }
    case OpenFailure::ReadOnly:
        return StoreStatus{true, {}, withDetail(notWritable.message)};
    case OpenFailure::NotUsable:
        break;
    }
    const BilingualText text = withDetail(UnusableText(notUsable.message));
    return StoreStatus::Fail(text.zh, text.en);
}

BilingualText SqliteConnection::UnusableText(const BilingualText& missing) const
{
    if (m_busy)
        return InUseText(m_path);
    if (!m_failed)
        return missing;
    if (const auto link = UnfollowableLinkText(m_path))
        return *link;
    // A file there that could not be opened is said as what is wrong with it, never
    // missing: not a regular file or no permission, or, no database of ours, damaged.
    if (const auto unreadable = UnreadableFileText(m_path))
        return *unreadable;
    return m_refused && QFileInfo::exists(m_path) ? DamagedFileText(m_path) : missing;
}

void SqliteConnection::Close()
{
    m_statements.clear();
    if (QSqlDatabase::contains(m_name)) {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
}

bool SqliteConnection::IsOpen() const
{
    return QSqlDatabase::contains(m_name) && Database().isOpen();
}

QSqlQuery& SqliteConnection::Prepared(const QString& sql)
{
    auto it = m_statements.find(sql);
    if (it != m_statements.end() && !it->second.lastError().isValid())
        return it->second;
    QSqlQuery q(Database());
    q.prepare(sql);
    return m_statements.insert_or_assign(sql, std::move(q)).first->second;
}

bool SqliteConnection::Run(QSqlQuery& q, std::initializer_list<QVariant> values)
{
    int at = 0;
    for (const QVariant& v : values)
        q.bindValue(at++, v);
    const bool ok = Exec(q);
    q.finish();
    return ok;
}

bool SqliteConnection::Exec(QSqlQuery& q)
{
    ClearFailure();
    // A statement that did not prepare (its table gone, say) keeps that reason.
    if (!q.lastError().isValid() && q.exec())
        return true;
    KeepFailure(q.lastError());
    return false;
}

BilingualText SqliteConnection::WriteFailureText() const
{
    if (Busy())
        return InUseText(m_path);
    return FileWriteReason(m_path, m_errno, m_error.isEmpty() ? std::nullopt : std::optional(FailureWords()));
}

bool SqliteConnection::Succeeded(const QSqlQuery& q)
{
    if (!q.lastError().isValid())
        return true;
    KeepFailure(q.lastError());
    return false;
}

SqliteTransaction::SqliteTransaction(SqliteConnection& conn) : m_conn(conn)
{
    QSqlDatabase db = m_conn.Database();
    m_active = db.isOpen() && db.transaction();
}

SqliteTransaction::~SqliteTransaction()
{
    if (m_active)
        m_conn.Database().rollback();
}

bool SqliteTransaction::Commit()
{
    if (!m_active)
        return false;
    QSqlDatabase db = m_conn.Database();
    if (db.commit()) {
        m_active = false;
        return true;
    }
    m_conn.KeepFailure(db.lastError());
    return false;
}

namespace {
// Whole numbers a double holds exactly: within them a conversion through double or not agrees.
constexpr qint64 kExactInDouble = qint64(1) << 53;
} // namespace

SqliteRows::SqliteRows(SqliteConnection& conn, const char* sql) : m_conn(conn)
{
    m_conn.KeepError({});
    sqlite3* db = Handle(m_conn.Database());
    if (!db) {
        m_failed = true;
        m_conn.KeepError(QStringLiteral("The database driver gives no SQLite handle"));
        return;
    }
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        Fail();
}

SqliteRows::~SqliteRows()
{
    sqlite3_finalize(m_stmt);
}

void SqliteRows::Fail()
{
    m_failed = true;
    if (sqlite3* db = Handle(m_conn.Database()))
        m_conn.KeepError(QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_errcode(db) & 0xFF);
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
}

bool SqliteRows::Next()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    } else {
        Fail();
    }
    return false;
}

QVariant SqliteRows::Value(int col) const
{
    // As the QSQLITE driver makes its values.
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(m_stmt, col)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, col));
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_stmt, col));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(m_stmt, col)));
    }
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default: {
        const auto* text = static_cast<const QChar*>(sqlite3_column_text16(m_stmt, col));
        return QVariant(QString(text, sqlite3_column_bytes16(m_stmt, col) / static_cast<int>(sizeof(QChar))));
    }
    }
}

float SqliteRows::Float(int col) const
{
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_FLOAT:
        return static_cast<float>(sqlite3_column_double(m_stmt, col));
    case SQLITE_INTEGER:
        if (const qint64 v = sqlite3_column_int64(m_stmt, col); v > -kExactInDouble && v < kExactInDouble)
            return static_cast<float>(v);
        [[fallthrough]];
    default:
        return Value(col).toFloat();
    }
}

double SqliteRows::Double(int col) const
{
    switch (sqlite3_column_type(m_stmt, col)) {
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, col);
    case SQLITE_INTEGER:
        if (const qint64 v = sqlite3_column_int64(m_stmt, col); v > -kExactInDouble && v < kExactInDouble)
            return static_cast<double>(v);
        [[fallthrough]];
    default:
        return Value(col).toDouble();
    }
}

int SqliteRows::Int(int col) const
{
    if (sqlite3_column_type(m_stmt, col) == SQLITE_INTEGER) {
        const qint64 v = sqlite3_column_int64(m_stmt, col);
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return static_cast<int>(v);
    }
    return Value(col).toInt();
}

qint64 SqliteRows::Int64(int col) const
{
    if (sqlite3_column_type(m_stmt, col) == SQLITE_INTEGER)
        return sqlite3_column_int64(m_stmt, col);
    return Value(col).toLongLong();
}

std::string_view SqliteRows::Text(int col) const
{
    if (sqlite3_column_type(m_stmt, col) != SQLITE_TEXT)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, col));
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, col))};
}
