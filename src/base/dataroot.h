#pragma once
// The data root: the folder that stands in for "beside the program".
#include <QString>
#include <QStringList>

class DataRoot {
public:
    // --root DIR, else HXMWD_ROOT, else the executable's folder when writable,
    // else the user's data folder. `explicitRoot` is the --root value or empty.
    static QString Resolve(const QString& explicitRoot, const QString& executableDir);

    explicit DataRoot(QString root = {}) : m_root(std::move(root)) {}
    // Creates com_dat, Wave and Data; false when one cannot be created.
    bool EnsureFolders() const;

    const QString& Root() const { return m_root; }
    QString File(const QString& name) const { return m_root + QLatin1Char('/') + name; }
    QString ComDat(const QString& name = {}) const { return Sub(QStringLiteral("com_dat"), name); }
    QString Wave(const QString& name = {}) const { return Sub(QStringLiteral("Wave"), name); }
    QString Data(const QString& name = {}) const { return Sub(QStringLiteral("Data"), name); }

private:
    QString Sub(const QString& folder, const QString& name) const
    {
        return name.isEmpty() ? m_root + QLatin1Char('/') + folder
                              : m_root + QLatin1Char('/') + folder + QLatin1Char('/') + name;
    }
    QString m_root;
};
