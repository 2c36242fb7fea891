#include "store/spreadsheet.h"

#include "base/binaryfile.h"
#include "base/gbk.h"
#include "store/spreadsheetsource.h"
#include "store/xlsxbookwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

// Joins the cells of a workbook row in memory. XML text cannot hold this
// character, so no workbook cell read or written contains it.
constexpr char kCellBreak = '\x1f';
const QString kBackupSheet = QStringLiteral("CSpreadSheetBackup");
// Beyond this much row text the package is written with 64-bit zip records.
constexpr std::size_t kZip64Bytes = 256u * 1024u * 1024u;

void AppendCells(std::string& out, const std::vector<SheetCell>& cells)
{
    std::size_t used = cells.size();
    while (used > 0 && cells[used - 1].kind == SheetCell::Kind::Empty)
        --used;
    for (std::size_t i = 0; i < used; ++i) {
        if (i > 0)
            out += kCellBreak;
        out += cells[i].text;
    }
}

} // namespace

CSpreadSheet::CSpreadSheet(const QString& file, const QString& sheetOrSeparator, bool backup)
    : m_bBackup(backup), m_strFile(file)
{
    const QString lower = file.toLower();
    m_bExcel = lower.endsWith(QLatin1String(".xls")) || lower.endsWith(QLatin1String(".xlsx"));
    if (m_bExcel) {
        m_strSheet = sheetOrSeparator;
        m_strSeparator = QStringLiteral(",;.?");
        // The backup sheet is written with the first commit, so that only
        // reading a workbook never changes it.
        if (ReadWorkbook() && m_bBackup && m_bExists)
            m_bBackupPending = true;
        m_nCurrentRow = 1;
    } else {
        m_strSeparator = sheetOrSeparator;
        if (ReadTextFile() && m_bBackup && m_bExists) {
            m_strFile = QStringLiteral("%1.bak").arg(file);
            if (!CommitText())
                m_bBackup = false;
            m_strFile = file;
        }
    }
}

CSpreadSheet::~CSpreadSheet() = default;

QString CSpreadSheet::GetOpenMessage(int language) const
{
    const QString file = QFileInfo(m_strFile).fileName();
    switch (m_openStatus) {
    case OpenStatus::Opened:
        return {};
    case OpenStatus::NoFile:
        return language ? QStringLiteral("The file %1 does not exist.").arg(file)
                        : QStringLiteral("文件 %1 不存在！").arg(file);
    case OpenStatus::NoSheet:
        return language ? QStringLiteral("The workbook %1 has no sheet \"%2\".").arg(file, m_strSheet)
                        : QStringLiteral("文件 %1 中没有工作表“%2”！").arg(file, m_strSheet);
    case OpenStatus::Unreadable:
        return language ? QStringLiteral("The file %1 cannot be read (%2).").arg(file, m_strOpenDetail)
                        : QStringLiteral("无法读取文件 %1（%2）！").arg(file, m_strOpenDetail);
    }
    return {};
}

bool CSpreadSheet::ReadWorkbook()
{
    SpreadSheetSource source;
    switch (source.Open(m_strFile)) {
    case SpreadSheetSource::Status::Missing:
        m_openStatus = OpenStatus::NoFile;
        m_strLastError = QStringLiteral("Error in opening file\n");
        return false;
    case SpreadSheetSource::Status::Empty:
        m_openStatus = OpenStatus::NoSheet;
        m_strLastError = QStringLiteral("Sheet not found:%1\n").arg(m_strSheet);
        return false;
    case SpreadSheetSource::Status::Unreadable:
        m_openStatus = OpenStatus::Unreadable;
        m_strOpenDetail = source.ErrorText();
        m_strLastError = QStringLiteral("Error in opening file\n");
        return false;
    case SpreadSheetSource::Status::Opened:
        break;
    }
    const int index = source.FindSheet(m_strSheet);
    if (index < 0) {
        m_openStatus = OpenStatus::NoSheet;
        m_strLastError = QStringLiteral("Sheet not found:%1\n").arg(m_strSheet);
        return false;
    }

    std::vector<std::string> rows;
    std::size_t columns = 0;
    const bool ok = source.ReadSheet(static_cast<std::size_t>(index),
                                     [&](std::uint32_t row, const std::vector<SheetCell>& cells) {
                                         rows.resize(row); // rows the sheet skips are empty
                                         std::string& text = rows.emplace_back();
                                         AppendCells(text, cells);
                                         for (std::size_t c = cells.size(); c > columns; --c)
                                             if (cells[c - 1].kind != SheetCell::Kind::Empty)
                                                 columns = c;
                                         return true;
                                     });
    if (!ok) {
        m_openStatus = OpenStatus::Unreadable;
        m_strOpenDetail = source.ErrorText();
        m_strLastError = QStringLiteral("Error reading row\n");
        return false;
    }
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    m_openStatus = OpenStatus::Opened;
    m_nCurrentRow = 1;
    if (columns == 0)
        return true; // an empty sheet: no header row yet
    m_aRows = std::move(rows);
    m_bExists = true;
    m_nTotalRows = static_cast<long>(m_aRows.size());
    m_nTotalColumns = static_cast<int>(columns);
    ReadRow(m_aFieldNames, 1);
    m_nCurrentRow = 1;
    return true;
}

bool CSpreadSheet::ReadTextFile()
{
    QFile file(m_strFile);
    if (!file.exists()) {
        m_openStatus = OpenStatus::NoFile;
        m_strLastError = QStringLiteral("Error in opening file\n");
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_openStatus = OpenStatus::Unreadable;
        m_strOpenDetail = file.errorString();
        m_strLastError = QStringLiteral("Error in opening file\n");
        return false;
    }
    const QByteArray data = file.readAll();
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        qsizetype len = end - start;
        if (len > 0 && data[end - 1] == '\r')
            --len;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData() + start);
        m_aRows.push_back(FromGbk(std::span(bytes, static_cast<std::size_t>(len))).toStdString());
        start = end + 1;
    }
    m_openStatus = OpenStatus::Opened;
    m_nTotalRows = static_cast<long>(m_aRows.size());
    QStringList cells;
    for (const auto& row : m_aRows) {
        SplitRow(row, cells);
        m_nTotalColumns = std::max(m_nTotalColumns, static_cast<int>(cells.size()));
    }
    if (!m_aRows.empty())
        SplitRow(m_aRows.front(), m_aFieldNames);
    m_nCurrentRow = 1;
    m_bExists = m_nTotalColumns != 0;
    return true;
}

std::string CSpreadSheet::MakeRow(const QStringList& cells) const
{
    if (m_bExcel)
        return cells.join(QChar(kCellBreak)).toStdString();
    const QString quote = QStringLiteral("\"");
    QString row;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        row += quote + cells[i] + quote;
        if (i + 1 < cells.size())
            row += m_strSeparator;
    }
    return row.toStdString();
}

void CSpreadSheet::SplitRow(const std::string& stored, QStringList& cells) const
{
    cells.clear();
    if (m_bExcel) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = stored.find(kCellBreak, start);
            cells.append(QString::fromUtf8(stored.data() + start,
                                           static_cast<qsizetype>((end == std::string::npos ? stored.size() : end) - start)));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        if (stored.empty())
            cells.clear();
        return;
    }
    const QString row = QString::fromStdString(stored);
    const QString quotedBreak = QStringLiteral("\"") + m_strSeparator + QStringLiteral("\"");
    if (row.contains(quotedBreak)) {
        cells = row.split(quotedBreak);
        cells.front().remove(0, 1);
        cells.back().chop(1);
    } else if (!m_strSeparator.isEmpty() && row.contains(m_strSeparator)) {
        cells = row.split(m_strSeparator);
    } else if (row.startsWith(QLatin1Char('"')) && row.size() >= 2 && row.endsWith(QLatin1Char('"'))) {
        cells.append(row.mid(1, row.size() - 2));
    } else {
        cells.append(row);
    }
}

bool CSpreadSheet::ReadRow(QStringList& cells, long row)
{
    const long stored = static_cast<long>(m_aRows.size());
    if (row > stored || row < 0) {
        m_strLastError = QStringLiteral("Desired row is greater than total number of rows in spreadsheet\n");
        return false;
    }
    if (row != 0)
        m_nCurrentRow = row;
    else if (m_nCurrentRow > stored || m_nCurrentRow < 1)
        return false;
    SplitRow(m_aRows[static_cast<std::size_t>(m_nCurrentRow - 1)], cells);
    ++m_nCurrentRow;
    // Every record of a workbook sheet has a field for every column.
    if (m_bExcel)
        while (cells.size() < m_nTotalColumns)
            cells.append(QString());
    return true;
}

bool CSpreadSheet::AddHeaders(const QStringList& fields, bool replace)
{
    if (!m_bExists) {
        m_nTotalColumns = static_cast<int>(fields.size());
        const bool ok = AddRow(fields, 1, replace);
        if (ok)
            m_nTotalRows = 1;
        return ok;
    }
    if (replace)
        return AddRow(fields, 1, replace);
    QStringList cells;
    if (!ReadRow(cells, 1))
        return false;
    if (m_bExcel) {
        for (const QString& field : fields) {
            if (cells.contains(field)) {
                m_strLastError = QStringLiteral("Duplicate header row field:%1\n").arg(field);
                return false;
            }
        }
    }
    cells += fields;
    if (!AddRow(cells, 1, true)) {
        m_strLastError = QStringLiteral("Problems with adding headers\n");
        return false;
    }
    m_nTotalColumns = std::max(m_nTotalColumns, static_cast<int>(cells.size()));
    return true;
}

bool CSpreadSheet::AddRow(const QStringList& cells, long row, bool replace)
{
    if (row < 0 || row > kMaxRows || (row == 0 && m_bExcel && m_nTotalRows >= kMaxRows)) {
        m_strLastError = QStringLiteral("Row number is beyond the last row of a sheet\n");
        return false;
    }
    if (row == 1) {
        if (m_bExcel) {
            for (qsizetype i = 0; i < cells.size(); ++i) {
                if (cells.indexOf(cells[i], i + 1) >= 0) {
                    m_strLastError = QStringLiteral("Duplicate header row field:%1\n").arg(cells[i]);
                    return false;
                }
            }
            if (cells.size() < m_nTotalColumns) {
                m_strLastError = QStringLiteral("Number of columns in new header row cannot be less than the number of "
                                                "columns in previous header row");
                return false;
            }
            m_nTotalColumns = static_cast<int>(cells.size());
        }
        m_aFieldNames = cells;
    } else if (m_bExcel && m_nTotalColumns == 0) {
        m_strLastError = QStringLiteral("No header row. Add header row first\n");
        return false;
    }
    if (m_bExcel) {
        if (cells.size() > m_aFieldNames.size()) {
            m_strLastError =
                QStringLiteral("Number of columns to be added cannot be greater than the number of fields\n");
            return false;
        }
    } else {
        m_nTotalColumns = std::max(m_nTotalColumns, static_cast<int>(cells.size()));
    }

    std::string text = MakeRow(cells);
    const long stored = static_cast<long>(m_aRows.size());
    if (row != 0 && row <= stored) {
        if (replace) {
            m_aRows[static_cast<std::size_t>(row - 1)] = std::move(text);
        } else {
            m_aRows.insert(m_aRows.begin() + (row - 1), std::move(text));
            ++m_nTotalRows;
        }
    } else if (row > stored) {
        // Rows between the last row and the new one are filled with empty cells
        // (a single space each in a workbook).
        const QStringList filler(m_nTotalColumns, m_bExcel ? QStringLiteral(" ") : QString());
        const std::string fill = MakeRow(filler);
        m_aRows.reserve(static_cast<std::size_t>(row));
        while (static_cast<long>(m_aRows.size()) < row - 1)
            m_aRows.push_back(fill);
        m_aRows.push_back(std::move(text));
        m_nTotalRows = row;
        m_nCurrentRow = row;
    } else {
        m_aRows.push_back(std::move(text));
        ++m_nTotalRows;
    }
    if (!m_bTransaction)
        Commit(); // the row stays in memory whatever the commit's outcome
    return true;
}

bool CSpreadSheet::Commit()
{
    const bool ok = m_bExcel ? CommitWorkbook() : CommitText();
    if (ok)
        m_bTransaction = false;
    return ok;
}

bool CSpreadSheet::CommitText()
{
    QString text;
    for (const auto& row : m_aRows) {
        text += QString::fromStdString(row);
        text += QStringLiteral("\r\n");
    }
    if (!SaveFileAtomic(m_strFile, ToGbk(text))) {
        m_strLastError = QStringLiteral("Error writing file\n");
        return false;
    }
    return true;
}

bool CSpreadSheet::CommitWorkbook()
{
    if (m_openStatus == OpenStatus::Unreadable) {
        m_strLastError = QStringLiteral("The workbook could not be read, so it is not replaced\n");
        return false;
    }
    if (m_aFieldNames.size() > static_cast<qsizetype>(kSheetMaxColumns)) {
        m_strLastError = QStringLiteral("Too many columns for a sheet\n");
        return false;
    }

    // The other sheets are read back from the file as it is now.
    SpreadSheetSource source;
    const SpreadSheetSource::Status status = source.Open(m_strFile);
    if (status == SpreadSheetSource::Status::Unreadable) {
        m_strLastError = QStringLiteral("The workbook could not be read, so it is not replaced\n");
        return false;
    }
    struct Sheet {
        QString name;
        int from; // sheet of the old workbook to copy, or -1 for this sheet
    };
    std::vector<Sheet> plan;
    const int target = source.FindSheet(m_strSheet);
    const int backup = source.FindSheet(kBackupSheet);
    const bool writeBackup = m_bBackupPending && target >= 0 && target != backup;
    const auto& names = source.SheetNames();
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        if (i == target)
            plan.push_back({m_strSheet, -1});
        else if (writeBackup && i == backup)
            plan.push_back({kBackupSheet, target});
        else
            plan.push_back({QString::fromStdString(names[static_cast<std::size_t>(i)]), i});
    }
    if (target < 0)
        plan.push_back({m_strSheet, -1});
    if (writeBackup && backup < 0)
        plan.push_back({kBackupSheet, target});

    const QFileInfo info(m_strFile);
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        m_strLastError = QStringLiteral("Error writing file\n");
        return false;
    }
    const QString tempPath = temp.fileName();
    temp.close();

    std::size_t bytes = 0;
    for (const auto& row : m_aRows)
        bytes += row.size();
    QString failure;
    {
        XlsxBookWriter writer(tempPath, true, bytes > kZip64Bytes);
        for (const Sheet& sheet : plan) {
            if (!writer.AddSheet(sheet.name))
                break;
            if (sheet.from >= 0) {
                const bool copied = source.ReadSheet(static_cast<std::size_t>(sheet.from),
                                                     [&](std::uint32_t row, const std::vector<SheetCell>& cells) {
                                                         for (std::size_t c = 0; c < cells.size(); ++c)
                                                             if (!writer.WriteCell(row, static_cast<std::uint32_t>(c), cells[c]))
                                                                 return false;
                                                         return true;
                                                     });
                if (!copied) {
                    failure = writer.ErrorText().isEmpty() ? source.ErrorText() : writer.ErrorText();
                    break;
                }
                continue;
            }
            bool written = true;
            for (std::size_t r = 0; r < m_aRows.size() && written; ++r) {
                const std::string& row = m_aRows[r];
                std::size_t start = 0;
                for (std::uint32_t c = 0; written; ++c) {
                    const std::size_t end = std::min(row.find(kCellBreak, start), row.size());
                    written = writer.WriteTextCell(static_cast<std::uint32_t>(r), c,
                                                   std::string_view(row).substr(start, end - start));
                    if (end == row.size())
                        break;
                    start = end + 1;
                }
            }
            if (!written)
                break;
        }
        const bool closed = writer.Close();
        if (failure.isEmpty() && !closed)
            failure = writer.ErrorText().isEmpty() ? QStringLiteral("write failed") : writer.ErrorText();
    }
    if (failure.isEmpty()) {
        QFile written(tempPath);
        if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0)
            failure = QStringLiteral("write failed");
    }
    if (failure.isEmpty()) {
        const QFileDevice::Permissions perms =
            info.exists() ? QFile::permissions(m_strFile)
                          : (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                             | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        QFile::setPermissions(tempPath, perms);
        if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(m_strFile).constData()) != 0)
            failure = QStringLiteral("cannot replace the file");
        else
            temp.setAutoRemove(false);
    }
    if (!failure.isEmpty()) {
        m_strLastError = QStringLiteral("Error writing file: %1\n").arg(failure);
        return false;
    }
    if (!m_bExists) {
        m_nTotalColumns = static_cast<int>(m_aFieldNames.size());
        m_bExists = true;
    }
    m_bBackupPending = false;
    return true;
}
