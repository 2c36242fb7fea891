#pragma once
// An SQLite database held by another program: a child sqlite3 holds a transaction
// on it (BEGIN EXCLUSIVE: no one reads; BEGIN IMMEDIATE: no one writes) from the
// constructor until Release() or the end of the object.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class LockedDatabase
{
  public:
    explicit LockedDatabase(const QString& path, const QByteArray& begin = "BEGIN EXCLUSIVE")
    {
        m_child.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), path});
        if (!m_child.waitForStarted())
            return;
        m_child.write(begin + ";\n.print locked\n");
        QByteArray out;
        while (!out.contains("locked") && m_child.state() == QProcess::Running && m_child.waitForReadyRead(-1))
            out += m_child.readAllStandardOutput();
        m_held = out.contains("locked");
    }
    ~LockedDatabase() { Release(); }
    LockedDatabase(const LockedDatabase&) = delete;
    LockedDatabase& operator=(const LockedDatabase&) = delete;

    bool Held() const { return m_held; }
    // The child ends its transaction unchanged and exits.
    void Release()
    {
        if (m_child.state() == QProcess::NotRunning)
            return;
        m_child.write("ROLLBACK;\n");
        m_child.closeWriteChannel();
        m_child.waitForFinished(-1);
        m_held = false;
    }

  private:
    QProcess m_child;
    bool m_held = false;
};
