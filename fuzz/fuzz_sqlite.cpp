// The SQLite row readers over a foreign or damaged database: the input is written as
// the database file, opened as the gamma database and as the message database, and
// every reader runs, then an update and a delete by the first row's time. Nothing may
// crash, and every failure carries our text in both languages.
#include "store/gammadatabase.h"
#include "store/messagedatabase.h"
#include "fuzzscratch.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {
void Check(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckTexts(const StoreStatus& s)
{
    Check(s.ok || (!s.message.zh.isEmpty() && !s.message.en.isEmpty()));
}

QString DatabasePath()
{
    return FuzzScratchFile("input.db");
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = DatabasePath();
    for (const char* side : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(side));
    {
        QFile f(path);
        Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size));
    }

    {
        GammaDatabase gamma;
        const StoreStatus open = gamma.Open(path);
        CheckTexts(open);
        std::vector<GammaDecodeData> rows;
        const StoreStatus load = gamma.Load(rows);
        CheckTexts(load);
        Check(open.ok || rows.empty());
        if (!rows.empty()) {
            CheckTexts(gamma.UpdateDepth(rows.front().RowId, 1.5f));
            CheckTexts(gamma.Update(rows.front().RowId, rows.front()));
            CheckTexts(gamma.Delete(rows.front().RowId));
        }
    }
    {
        MessageDatabase messages;
        CheckTexts(messages.Open(path));
        QStringList texts;
        CheckTexts(messages.Load(texts));
        Check(messages.Count() >= 0);
        if (!texts.isEmpty())
            CheckTexts(messages.Remove(texts.front()));
    }
    return 0;
}
