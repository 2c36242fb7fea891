// The gamma history manager's exports, imports and hand-offs: the history
// sheet of the shown records, the depth sheet of Depth.dat, the text report
// of the last read-out and the print set.
#include "base/binaryfile.h"
#include "base/filechooser.h"
#include "base/messages_files.h"
#include "gamma/gammahandoff.h"
#include "gamma/gammahistfile.h"
#include "gamma/gammahistmanager.h"
#include "gamma/gammamerge.h"
#include "gamma/gammasheets.h"
#include "kora/koraapp.h"
#include "store/depthrecords.h"
#include "store/storefiles.h"

#include <QFileInfo>
#include <cerrno>

QString CGammaHistManager::DepthFilePath() const
{
    return m_app.m_dataRoot.ComDat(QStringLiteral("Depth.dat"));
}

void CGammaHistManager::OnExportMerged()
{
    const std::optional<QString> path =
        ChooseWorkbook(m_app, true, {QStringLiteral("导出选中数据"), QStringLiteral("Export selected data")});
    if (!path)
        return;
    const int language = m_app.m_nLanguage;
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(m_nShownRows, 0)), g_GammaHistTable.Size());
    WriteNewWorkbook(m_app, *path, GammaHistSheetName(language), GammaHistSheetHeadings(language), n,
                     [language](std::size_t i) {
                         return GammaHistSheetCells(*g_GammaHistTable.At(i), static_cast<int>(i), language);
                     });
}

void CGammaHistManager::OnImportMerged()
{
    std::optional<SheetRecords<GammaData>> read;
    if (const std::optional<QString> path = ChooseMergedImport())
        read = ReadMergedSheet(*path, m_app.m_nLanguage);
    EndImportMerged(std::move(read));
}

std::optional<QString> CGammaHistManager::ChooseMergedImport()
{
    return ChooseWorkbook(m_app, false,
                          {QStringLiteral("导入选中数据"), QStringLiteral("Import Select Data")});
}

SheetRecords<GammaData> CGammaHistManager::ReadMergedSheet(const QString& path, int language,
                                                           const ReadProgress& progress)
{
    return ReadSheetRecords<GammaData>(
        path, GammaHistSheetName(language),
        [language](const QStringList& cells) { return GammaHistFromCells(cells, language); }, progress);
}

void CGammaHistManager::EndImportMerged(std::optional<SheetRecords<GammaData>> read)
{
    // Nothing converted: the working set and its marks stay as they are.
    if (read && ReportSheetOpened(m_app, read->read) &&
        !RefuseWhenNothingConverted(m_app, {QStringLiteral("gamma数据"), QStringLiteral("gamma data")},
                                    read->records.size(), read->read.skipped)) {
        m_vecMergeGamma = std::move(read->records);
        ShowRows(0);
        m_nShownRows = StoreInTable(m_vecMergeGamma);
        ShowRows(m_nShownRows);
        if (read->read.skipped > 0)
            m_app.ShowMessage(ImportDoneText({QStringLiteral("导入完成"), QStringLiteral("Import done")},
                                             read->read.skipped));
    }
    // Confirmed or not, the records shown can be marked and printed.
    m_bMarksEditable = 1;
    Apply(GammaHistEvent::MergedImportDone);
}

void CGammaHistManager::OnExportDepth()
{
    m_vecMergeDepth.clear();
    m_app.LoadDepthRecords(&m_vecMergeDepth);
    const std::optional<QString> path =
        ChooseWorkbook(m_app, true, {QStringLiteral("导出井深数据"), QStringLiteral("Export Depth Data")});
    if (!path)
        return;
    const int language = m_app.m_nLanguage;
    if (WriteNewWorkbook(m_app, *path, DepthSheetName(language), DepthSheetHeadings(language), m_vecMergeDepth.size(),
                         [&](std::size_t i) { return DepthSheetCells(m_vecMergeDepth[i], language); }))
        Message("导出成功!", "Export success!");
}

void CGammaHistManager::OnImportDepth()
{
    if (const std::optional<QString> path = ChooseDepthImport())
        EndImportDepth(ReadDepthSheet(*path, m_app.m_nLanguage));
}

std::optional<QString> CGammaHistManager::ChooseDepthImport()
{
    // Depth.dat that can take no import (a folder, FIFO, read-only) is said before any question.
    if (!m_app.ReportStoreStatus(DepthRecords::CanRewrite(DepthFilePath())))
        return std::nullopt;
    return ChooseWorkbook(m_app, false,
                          {QStringLiteral("导入井深数据"), QStringLiteral("Import Depth Data")});
}

CGammaHistManager::DepthSheetRead CGammaHistManager::ReadDepthSheet(const QString& path, int language,
                                                                   const ReadProgress& progress)
{
    DepthSheetRead out{ReadSheetRecords<DepthData>(
                           path, DepthSheetName(language),
                           [language](const QStringList& cells) { return DepthFromCells(cells, language); },
                           progress),
                       {}};
    if (!out.sheet.records.empty() && !progress.Cancelled())
        out.file = DepthRecords::Encode(out.sheet.records);
    return out;
}

void CGammaHistManager::EndImportDepth(DepthSheetRead whole)
{
    SheetRecords<DepthData>& read = whole.sheet;
    if (!ReportSheetOpened(m_app, read.read))
        return;
    std::vector<DepthData>& records = read.records;
    // An import never loses depth records unasked: none taken changes nothing, and
    // fewer than the file holds replace it only on a Yes.
    const BilingualText data{QStringLiteral("井深数据"), QStringLiteral("depth data")};
    if (RefuseWhenNothingConverted(m_app, data, records.size(), read.read.skipped))
        return;
    const qint64 held = QFileInfo(DepthFilePath()).size() / static_cast<qint64>(DepthRecords::kRecordSize);
    if (!ConfirmFewerRecords(m_app, data, records.size(), read.read.skipped, records.size(),
                             static_cast<std::size_t>(std::max<qint64>(held, 0))))
        return;
    // Whole or not at all: the depth engine and the next merge read this file.
    if (!m_app.ReportStoreStatus(DepthRecords::RewriteEncoded(DepthFilePath(), whole.file)))
        return;
    m_vecMergeDepth = std::move(records);
    m_app.ShowMessage(ImportDoneText({QStringLiteral("导入更新成功！"), QStringLiteral("Import success!")},
                                     read.read.skipped));
}

void CGammaHistManager::OnSaveReport()
{
    FileDialogRequest request;
    request.Save = true;
    request.Filter = m_app.m_nLanguage == 1 ? QStringLiteral("gammaDataRecord (*.txt)")
                                            : QStringLiteral("gamma历史数据 (*.txt)");
    request.DefaultSuffix = QStringLiteral("txt");
    const std::optional<QString> path = m_app.FileChooser().Choose(request);
    if (!path)
        return;
    // The last read-out as it was written, whatever a merge, filter or smoothing did to the table since.
    std::vector<GammaData> records;
    m_app.ReportStoreStatus(GammaHistFile::Load(HistFilePath(), records));
    const QByteArray text = GammaTextReport(*path, records, m_app.m_nLanguage);
    // Through the atomic save, which never replaces a device, FIFO or socket a link names.
    const StoreStatus saved = StoreFiles::Replaced(
        *path,
        SaveFileAtomic(*path, std::span(reinterpret_cast<const std::uint8_t*>(text.constData()),
                                        static_cast<std::size_t>(text.size()))),
        StoreStatus::Fail(QStringLiteral("无法写入文件 %1！").arg(*path),
                          QStringLiteral("Can not write the file %1!").arg(*path)));
    if (!saved.ok) {
        m_app.ShowMessage(saved.message, MessageKind::Error);
        return;
    }
    if (saved.HasNotice())
        m_app.ShowMessage(saved.notice, MessageKind::Error);
    Message("保存成功！", "Save success!");
}

void CGammaHistManager::OnPrintGamma()
{
    const std::size_t n = std::min(static_cast<std::size_t>(std::max(m_nShownRows, 0)), g_GammaHistTable.Size());
    m_app.SetGammaPrintSet(GammaPrintSetOfValid(g_GammaHistTable.Items().first(n)));
    Message("已发送到打印!", "Sent to Print!");
}
