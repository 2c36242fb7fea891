#pragma once
// The rows of one sheet, kept in an unnamed temporary file as they are read
// or added, so that reading a sheet or writing a new one takes the same
// memory whatever its number of rows. A row replaced after it was stored is
// kept in memory; inserting a row before others moves them all into memory
// (the caller changes the sheet, and that is the price). Rows stored before
// Seal() stay readable as they were, for a backup of the sheet as read.
//
// A row is its non-empty cells, each a column and UTF-8 text. When no
// temporary file can be made or written, the rows are kept in memory, up to
// kMemorySpoolBytes: beyond that a row is refused, saying that the temporary
// folder cannot hold them and why.
#include "base/bilingualtext.h"

#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct SheetRowCell {
    std::uint32_t column;
    std::string_view text; // valid until the rows are next read or changed
};

class SpreadSheetRows {
public:
    // What the rows may take in memory when the temporary folder cannot hold them.
    static constexpr std::size_t kMemorySpoolBytes = std::size_t{128} << 20;

    SpreadSheetRows();
    ~SpreadSheetRows();
    SpreadSheetRows(const SpreadSheetRows&) = delete;
    SpreadSheetRows& operator=(const SpreadSheetRows&) = delete;

    long Count() const;
    // The cells of row `index` (0-based), in column order.
    bool Read(long index, std::vector<SheetRowCell>& cells);
    // The cells of row `index` as it was when Seal() was called.
    bool ReadSealed(long index, std::vector<SheetRowCell>& cells);
    long SealedCount() const { return m_sealed; }
    void Seal() { m_sealed = m_count; }

    // A row in the making: add its cells in column order, then store it.
    void BeginRow() { m_row.clear(); }
    void AddCell(std::uint32_t column, std::string_view utf8);
    void AddCell(std::uint32_t column, QStringView text);
    bool Append();
    bool Replace(long index);
    bool Insert(long index);

    void Clear();
    // What went wrong when a call returned false; empty when nothing did.
    const BilingualText& Error() const { return m_error; }

private:
    bool SpoolWrite(const char* data, std::size_t size);
    bool SpoolRead(std::uint64_t offset, char* data, std::size_t size);
    bool Flush();
    bool FromSpool(long index, std::string& payload);
    bool Decode(const std::string& payload, std::vector<SheetRowCell>& cells);
    bool MoveIntoMemory();
    bool Fail(const BilingualText& why);
    // The spool cannot go to its file (errno `error`): it goes on in memory while
    // `bytes` fit there; else the rows are refused, saying why.
    bool SpoolInMemory(int error, std::uint64_t bytes);

    int m_fd = -1;
    bool m_spoolInMemory = false;  // no temporary file: the spool's bytes are in m_memorySpool
    int m_spoolErrno = 0;          // why there is none
    std::string m_memorySpool;
    std::uint64_t m_flushed = 0;   // bytes written to the file
    std::string m_writeBuffer;     // bytes after them
    std::string m_readBuffer;      // a window of the spool
    std::uint64_t m_readOffset = 0;

    long m_count = 0;              // rows in the spool
    long m_sealed = 0;
    std::vector<std::uint64_t> m_checkpoints; // offset of every kStride-th row
    long m_cursorIndex = 0;        // the row at m_cursorOffset
    std::uint64_t m_cursorOffset = 0;

    std::map<long, std::string> m_replaced; // rows replaced since they were spooled
    bool m_inMemory = false;       // a row was inserted: every row is in m_rows
    std::vector<std::string> m_rows;

    std::string m_row;             // the row being made (encoded)
    std::string m_payload;         // the row last read (encoded)
    BilingualText m_error;
};
