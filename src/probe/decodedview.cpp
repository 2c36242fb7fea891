#include "probe/decodedview.h"

#include "base/binaryfile.h"
#include "base/paramcodes.h"
#include "probe/gbktextwriter.h"

#include <QFileInfo>
#include <cmath>

namespace {
const QString kStickSlip = QStringLiteral("蹩钻时间");

bool IsAngle(const QString& name)
{
    return name == QStringLiteral("重力工具面") || name == QStringLiteral("磁性工具面")
        || name == QStringLiteral("重力高边") || name == QStringLiteral("磁性高边");
}

float Fold(double v)
{
    return std::fmod(static_cast<float>(v) + 3600.0f, 360.0f);
}

QString Fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

const char16_t kTitleZh[] = u"解码数据记录表          数据来源：解码记录\r\n\r\n";
const char16_t kTitleEn[] = u"Decode data table        data souce：decode record\r\n\r\n";
const char16_t kHeaderZh[] =
    u"序号      时间                      测深          数据名            解码值        补偿值        解码误差\r\n";
const char16_t kHeaderEn[] =
    u"No        Time                       MD          Data Name        Decode Value   Compensation  Decode Error\r\n";
constexpr std::size_t kRuler = 104;
constexpr std::array<std::size_t, 6> kWidths = {10, 26, 14, 18, 14, 14}; // columns 0 to 5; 6 unpadded
} // namespace

const std::array<DecodedColumn, kDecodedColumnCount>& DecodedColumns()
{
    static const std::array<DecodedColumn, kDecodedColumnCount> columns = {{
        {{QStringLiteral("序号"), QStringLiteral("No.")}, 40},
        {{QStringLiteral("时间"), QStringLiteral("Time")}, 140},
        {{QStringLiteral("测深"), QStringLiteral("MD")}, 90},
        {{QStringLiteral("数据名"), QStringLiteral("Name")}, 90},
        {{QStringLiteral("解码值"), QStringLiteral("Decode Value")}, 90},
        {{QStringLiteral("补偿值"), QStringLiteral("Compensate")}, 90},
        {{QStringLiteral("解码误差"), QStringLiteral("Decode Error")}, 90},
        {{QStringLiteral("脉冲错"), QStringLiteral("Pulse Error")}, 90},
    }};
    return columns;
}

double DecodedValueKept(const QString& name, double value)
{
    return IsAngle(name) || name == QStringLiteral("方位") ? static_cast<double>(Fold(value)) : value;
}

QString DecodedValueText(const QString& name, double value)
{
    static const QStringList kAxes = {QStringLiteral("Gx"), QStringLiteral("Gy"), QStringLiteral("Gz"),
                                      QStringLiteral("Gt"), QStringLiteral("Mx"), QStringLiteral("My"),
                                      QStringLiteral("Mz"), QStringLiteral("Mt")};
    if (name == QStringLiteral("井斜") || name == QStringLiteral("井斜(近)"))
        return Fixed(value, 2);
    if (name == QStringLiteral("Gamma"))
        return Fixed(value, 3);
    if (kAxes.contains(name))
        return Fixed(value, 4);
    return Fixed(value, 1);
}

QString DecodedCorrectionText(const QString& name, double correction)
{
    if (IsAngle(name))
        return Fixed(Fold(correction), 1);
    if (name == QStringLiteral("方位"))
        return Fixed(correction, 2);
    return QStringLiteral("--");
}

QString DecodedErrorText(const QString& name, double resolution)
{
    return QStringLiteral("±") + Fixed(resolution / 2.0, name == kStickSlip ? 1 : 2);
}

QString DecodedCellText(const DecodeRecord& rec, int row, int column, int language)
{
    switch (column) {
    case 0:
        return QString::number(row);
    case 1:
        return rec.TimeText;
    case 2:
        return Fixed(rec.Depth, 2);
    case 3:
        return language == 0 ? rec.Name : TranslateParamName(rec.Name);
    case 4:
        return DecodedValueText(rec.Name, rec.Value);
    case 5:
        return DecodedCorrectionText(rec.Name, rec.Correction);
    case 6:
        return DecodedErrorText(rec.Name, rec.Resolution);
    case 7:
        return rec.PulseError == 1.0 ? (language == 0 ? QStringLiteral("错") : QStringLiteral("Error"))
                                     : QStringLiteral("--");
    default:
        return {};
    }
}

DecodedLoad LoadDecodedLog(const QString& path)
{
    DecodedLoad load;
    // Missing, or there but no file that can be read (a folder, FIFO, no permission): said as such.
    if (!QFileInfo::exists(path) || UnreadableFileText(path)) {
        load.message = CannotOpenFileText(path, {QStringLiteral("找不到当前数据文件!"),
                                                 QStringLiteral("Can not find the current data file!")});
        return load;
    }
    const StoreStatus status = DecodeLog::Load(path, load.records);
    if (!status) {
        load.records.clear();
        // A log larger than a job keeps says so; one that cannot be read, this.
        load.message = status.HasMessage() ? status.message
                                           : BilingualText{QStringLiteral("读取文件异常！"),
                                                           QStringLiteral("Reading files abnormal!")};
        return load;
    }
    load.notice = status.notice;
    for (DecodeRecord& rec : load.records)
        rec.Value = DecodedValueKept(rec.Name, rec.Value);
    return load;
}

std::vector<std::uint8_t> DecodedExportText(const QString& path, std::span<const DecodeRecord> records, int language)
{
    const bool zh = language == 0;
    GbkTextWriter w(512 + records.size() * 112);
    w.Text(path);
    w.Text(QString::fromUtf16(zh ? kTitleZh : kTitleEn));
    w.Text(QString::fromUtf16(zh ? kHeaderZh : kHeaderEn));
    w.Ruler(kRuler);
    for (std::size_t row = 0; row < records.size(); ++row) {
        for (int column = 0; column < 6; ++column)
            w.Cell(DecodedCellText(records[row], static_cast<int>(row), column, language),
                   kWidths[static_cast<std::size_t>(column)]);
        w.Text(DecodedCellText(records[row], static_cast<int>(row), 6, language));
        w.EndLine();
    }
    return w.Take();
}
