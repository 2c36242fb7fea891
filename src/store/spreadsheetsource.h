#pragma once
// A workbook file opened for reading, whatever its format: an .xlsx package or
// a legacy BIFF .xls, told apart by their first bytes, not by the file name.
// Reading never writes to the file.
#include "base/bilingualtext.h"
#include "store/readprogress.h"
#include "store/spreadsheetcell.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LegacyReader;
class XlsxReader;

class SpreadSheetSource {
public:
    enum class Status {
        Missing,    // no file of that name
        Empty,      // a file of no bytes: a workbook without sheets
        Opened,
        Unreadable, // not a workbook, damaged, no permission, or a legacy one too slow or large to read
    };

    enum class Format {
        Missing,
        Empty,      // no bytes
        Xlsx,       // a zip package
        Legacy,     // a BIFF compound file
        Other,
        Unreadable, // not a regular file, or no permission
    };
    // What the file is, from its first bytes.
    static Format Probe(const QString& path, BilingualText* error = nullptr);

    // What a legacy workbook's reader may take in memory beyond what it starts with.
    static constexpr std::uint64_t kLegacyMemoryBytes = std::uint64_t{512} << 20;

    explicit SpreadSheetSource(std::uint64_t legacyMemoryBytes = kLegacyMemoryBytes);
    ~SpreadSheetSource();
    SpreadSheetSource(const SpreadSheetSource&) = delete;
    SpreadSheetSource& operator=(const SpreadSheetSource&) = delete;

    // A legacy workbook's reader may be given up on by `progress` while it reads.
    Status Open(const QString& path, const ReadProgress& progress = {});
    // Worksheet names in workbook order (UTF-8).
    const std::vector<std::string>& SheetNames() const { return m_sheetNames; }
    // Index of the sheet of that name, compared as the spreadsheet programs do
    // (case-insensitively); -1 when there is none.
    int FindSheet(const QString& name) const;
    // Streams one sheet's rows; false on a damaged sheet or when the sink stops.
    bool ReadSheet(std::size_t index, const SheetRowSink& sink);
    // Why it could not be opened or read, in the window's languages (the reader's
    // own reasons in both; a library's or the system's words as they are).
    const BilingualText& Reason() const { return m_reason; }

private:
    bool ReadLegacySheet(std::size_t index, const SheetRowSink& sink);

    QString m_path;
    std::unique_ptr<XlsxReader> m_xlsx;
    bool m_legacy = false;
    // A legacy workbook's reader process, which sends a sheet's rows as it reads
    // them, and which of its sheets could be read.
    std::uint64_t m_legacyMemoryBytes;
    std::unique_ptr<LegacyReader> m_legacyReader;
    std::vector<bool> m_legacyReadable;
    std::vector<std::string> m_sheetNames;
    BilingualText m_reason;
};
