// hxmwd-tool survey BLOCKFILE AX AY AZ MX MY MZ T: one survey from a coefficient block and raw counts.
#include "decode/surveycomputation.h"
#include "toolcommand.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

QString WrongSize(const QString& path, qint64 size)
{
    return QStringLiteral("%1: a compensation block is %2 bytes, not %3")
        .arg(path)
        .arg(CompensationBlock::kSize)
        .arg(size);
}

// The block file's bytes, or what is wrong with it. Only a regular file of the
// block's size is read: a FIFO would block, a huge file would be read whole.
std::variant<std::vector<std::uint8_t>, QString> ReadBlockFile(const QString& path)
{
    auto failed = [&] {
        return QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    };
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failed();
    const auto result = [&]() -> std::variant<std::vector<std::uint8_t>, QString> {
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return failed();
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("%1 is not a regular file").arg(path);
        if (st.st_size != static_cast<off_t>(CompensationBlock::kSize))
            return WrongSize(path, st.st_size);
        // One byte more than the block shows a file that grew meanwhile.
        std::vector<std::uint8_t> bytes(CompensationBlock::kSize + 1);
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return failed();
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (got != CompensationBlock::kSize)
            return WrongSize(path, static_cast<qint64>(got));
        bytes.resize(got);
        return bytes;
    }();
    ::close(fd);
    return result;
}

int RunSurvey(const QStringList& args)
{
    if (args.size() != 8)
        return ToolError(QStringLiteral("usage: hxmwd-tool survey BLOCKFILE AX AY AZ MX MY MZ T"));
    const auto bytes = ReadBlockFile(args[0]);
    if (const QString* error = std::get_if<QString>(&bytes))
        return ToolError(*error);
    CompensationBlock block;
    block.Assign(std::get<std::vector<std::uint8_t>>(bytes)); // of the block's size, as read
    SurveyRawSample raw;
    SurveyRecord record;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint count = args[i + 1].toUInt(&ok);
        if (!ok || count > 0xFFFF)
            return ToolError(QStringLiteral("count %1 is not 0..65535").arg(args[i + 1]));
        raw.Counts[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(count);
        record.RawCounts[static_cast<std::size_t>(i)] = count;
    }
    bool ok = false;
    raw.Temperature = args[7].toDouble(&ok);
    if (!ok)
        return ToolError(QStringLiteral("temperature %1 is not a number").arg(args[7]));
    record.Temperature = raw.Temperature;

    ComputeSurvey(raw, record, block);

    auto line = [](const QString& name, double v) {
        ToolLine(name + QLatin1Char('\t') + QString::number(v, 'f', 6));
    };
    line(QStringLiteral("Inclination"), record.Inclination);
    line(QStringLiteral("Azimuth"), record.Azimuth);
    line(QStringLiteral("Temperature"), record.Temperature);
    line(QStringLiteral("GravityToolface"), record.GravityToolface);
    line(QStringLiteral("MagneticToolface"), record.MagneticToolface);
    line(QStringLiteral("Dip"), record.Dip);
    line(QStringLiteral("Gt"), record.Gt);
    line(QStringLiteral("Mt"), record.Mt);
    for (std::size_t i = 0; i < 6; ++i)
        line(QStringLiteral("RawCounts[%1]").arg(i), record.RawCounts[i]);
    for (std::size_t i = 0; i < 6; ++i)
        line(QStringLiteral("Axes[%1]").arg(i), record.Axes[i]);
    line(QStringLiteral("Voltage"), record.Voltage);
    line(QStringLiteral("NearBitInclination"), record.NearBitInclination);
    line(QStringLiteral("GammaCount"), record.GammaCount);
    ToolLine(QStringLiteral("Valid\t%1").arg(record.Valid ? 1 : 0));
    return 0;
}

ToolCommandRegistration reg("survey", RunSurvey);

} // namespace
