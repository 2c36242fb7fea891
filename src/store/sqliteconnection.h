#pragma once
// One SQLite database file through QtSql under a connection name of its own,
// created with its table when missing. UI thread only, like every QSqlDatabase.
#include "store/storestatus.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <map>
#include <string_view>

struct sqlite3_stmt;

class SqliteConnection {
public:
    enum class OpenFailure {
        None,
        NotWritable, // the file or its folder cannot be written: disk full, read-only
        NotUsable,   // not a database, damaged, its table is another one, or it holds only other tables
        ReadOnly,    // open and read, but no row can be written: shown as a notice, the rows still serve
        Busy,        // another program holds the file locked: in use, neither damaged nor read-only
    };

    SqliteConnection();
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens the file (created when missing) and creates the table; fails when the file is
    // not a database or its table lacks `columns` in that order. Then runs `extras` (indexes),
    // whose failure leaves the database open. The driver's text in ErrorText().
    OpenFailure Open(const QString& path, const QString& createTable, const QString& table,
                     const QStringList& columns, const QStringList& extras = {});
    // The outcome the engineer sees for the file at `path`: `notUsable` or `notWritable` by
    // the kind of failure, where a file there is said as what is wrong with it (not a regular
    // file, no permission, damaged); ReadOnly is done, with `notWritable`'s text as its
    // notice. The driver's own words follow the sentence as a detail.
    StoreStatus Outcome(const QString& path, OpenFailure failure, const StoreStatus& notUsable,
                        const StoreStatus& notWritable) const;
    // What to say while the database is not open: why the file last given to Open was
    // refused, where it is there (not a regular file, no permission, damaged), else `missing`.
    BilingualText UnusableText(const BilingualText& missing) const;
    void Close();
    bool IsOpen() const;
    QSqlDatabase Database() const { return QSqlDatabase::database(m_name, false); }

    // A statement prepared once for the open database (calls by time come in thousands);
    // one whose last run failed is prepared again.
    QSqlQuery& Prepared(const QString& sql);
    // Binds the values in order, runs the query and ends it; keeps the driver's text
    // when it fails, clears it when not.
    bool Run(QSqlQuery& q, std::initializer_list<QVariant> values);
    // Runs a prepared query; keeps the driver's text when it fails, clears it when not.
    bool Exec(QSqlQuery& q);
    // Keeps the driver's text of a query that failed while its rows were read.
    bool Succeeded(const QSqlQuery& q);
    // The driver's text of the latest statement's failure: for a log, or as a detail after our own text.
    const QString& ErrorText() const { return m_error; }
    // SQLite's own words of a failure ("file is not a database"), without the driver's
    // translated sentence; the whole text where SQLite gave none.
    static QString DriverText(const QSqlError& error);
    // Keeps a text of the caller's own, or SQLite's words with its primary result code.
    void KeepError(const QString& text, int primaryCode = 0)
    {
        m_error = text;
        m_code = primaryCode;
        m_errno = 0;
    }
    // Keeps the driver's text of a failure, its SQLite code and the errno behind it.
    void KeepFailure(const QSqlError& error);
    // The latest failure in the engineer's words, in both languages: the errno's, else
    // SQLite's code's, else the kept text's (LibraryWords).
    BilingualText FailureWords() const;
    // Whether another program held the database at the latest failure, or at the
    // opening that left it unopened.
    bool Busy() const;
    // "PATH is in use by another program".
    static BilingualText InUseText(const QString& path);
    const QString& Path() const { return m_path; }
    // Why the latest statement run by Exec could not write, naming the file as a list
    // of files that could not be written does ("PATH: the disk is full", a link with
    // where it leads): the errno behind SQLite's failure, else SQLite's own words.
    BilingualText WriteFailureText() const;

private:
    static OpenFailure OpenFailureOf(int primaryCode);
    void ClearFailure();
    OpenFailure OpenFile(const QString& path, const QString& createTable, const QString& table,
                         const QStringList& columns, const QStringList& extras);

    QString m_name;
    QString m_path;         // the file last given to Open
    bool m_refused = false; // ... and it was no database of ours (NotUsable)
    bool m_failed = false;  // ... or could not be opened at all (NotUsable, NotWritable)
    bool m_busy = false;    // ... or another program held it (Busy)
    QString m_error;
    int m_code = 0;  // SQLite's primary result code of the latest failure, 0 where none
    int m_errno = 0; // the errno behind the latest failure, 0 where none told
    std::map<QString, QSqlQuery> m_statements;
};

// Statements between its start and Commit() are one transaction: all of them stay or
// none. One that ends without Commit() is rolled back.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteConnection& conn);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    bool Active() const { return m_active; }
    bool Commit();

private:
    SqliteConnection& m_conn;
    bool m_active = false;
};

// The rows of one SELECT read through SQLite itself, on the connection's own handle:
// for tables of a million rows, where a QVariant a value was most of the reading.
// A value reads as QSqlQuery::value() and its conversion read it. The driver is
// Debian's, linked to the same libsqlite3 as this library. UI thread only.
class SqliteRows {
public:
    // Prepares sql; a failure (driver text kept by conn) ends the rows at once.
    SqliteRows(SqliteConnection& conn, const char* sql);
    ~SqliteRows();
    SqliteRows(const SqliteRows&) = delete;
    SqliteRows& operator=(const SqliteRows&) = delete;

    // Steps to the next row: false at the end and on a failure.
    bool Next();
    // Whether the rows ended on a failure rather than at the end.
    bool Failed() const { return m_failed; }

    float Float(int col) const;
    double Double(int col) const;
    int Int(int col) const;
    qint64 Int64(int col) const;
    // A text value's UTF-8 bytes, valid until the next call on these rows; empty for any other value.
    std::string_view Text(int col) const;
    // The value as the driver hands it to QSqlQuery.
    QVariant Value(int col) const;

private:
    void Fail();

    SqliteConnection& m_conn;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_failed = false;
};
