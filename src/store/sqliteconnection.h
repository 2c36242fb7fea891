#pragma once
// One SQLite database file through QtSql under a connection name of its own,
// created with its table when missing. UI thread only, like every QSqlDatabase.
#include "store/storestatus.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <initializer_list>
#include <map>

class SqliteConnection {
public:
    enum class OpenFailure {
        None,
        NotWritable, // the file or its folder cannot be written: disk full, read-only
        NotUsable,   // not a database, damaged, its table is another one, or it holds only other tables
        ReadOnly,    // open and read, but no row can be written: shown as a notice, the rows still serve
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
    // The outcome the engineer sees: `notUsable` or `notWritable` by the kind of failure;
    // ReadOnly is done, with `notWritable`'s text as its notice.
    static StoreStatus Outcome(OpenFailure failure, const StoreStatus& notUsable, const StoreStatus& notWritable);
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
    // The driver's text of the latest statement's failure: for a log, never for the engineer.
    const QString& ErrorText() const { return m_error; }
    void KeepError(const QString& text) { m_error = text; }

private:
    QString m_name;
    QString m_error;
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
