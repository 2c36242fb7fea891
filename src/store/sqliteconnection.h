#pragma once
// One SQLite database file through QtSql under a connection name of its own,
// created with its table when missing. UI thread only, like every QSqlDatabase.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class SqliteConnection {
public:
    SqliteConnection();
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens the file (created when missing) and creates the table; fails when the file is
    // not a database or its table lacks `columns` in that order. Error text in ErrorText().
    bool Open(const QString& path, const QString& createTable, const QString& table, const QStringList& columns);
    void Close();
    bool IsOpen() const;
    QSqlDatabase Database() const { return QSqlDatabase::database(m_name, false); }
    const QString& ErrorText() const { return m_error; }

private:
    QString m_name;
    QString m_error;
};
