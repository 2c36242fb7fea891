/*
 * Opens an .xlsx package with minizip, reads its sheet list, shared strings and cell styles up
 * front, then streams one worksheet at a time through an XlsxPartScanner. Open must come before
 * ReadSheet, because it fills the worksheet parts, the shared-string block and the per-style date
 * kinds that the cell resolver in ReadSheet reads. Each raw cell the scanner reports becomes text,
 * a boolean or a number here. Numbers under a date style become date or time text instead.
 * Failures leave English words in m_error, and the reader's own failures also leave both languages
 * in m_reason.
 */
#include "store/xlsxreader.h"

#include "store/xlsxpackage.h"
#include "store/xlsxscanner.h"

#include <QDate>
#include <QFile>
#include <minizip/unzip.h>
#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Inflated bytes handed to the scanner at a time.
constexpr std::size_t kChunkBytes = 256 * 1024;
// A shared-strings part larger than this is a broken or hostile package.
constexpr std::uint64_t kMaxSharedStringBytes = kSheetMaxTextBytes;

// 0 not a date, 1 date, 2 time, 3 date and time.
std::uint8_t BuiltinDateKind(int id)
{
    // These are the ranges of built-in number format ids that show as dates, times or both. Any
    // other id reads as a plain number, unless the workbook defines a custom format with that id.
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return 1;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47))
        return 2;
    if (id == 22)
        return 3;
    return 0;
}

// The kind comes from the letters of the format code's first section: y or d mean a date, h or s a
// time, and m alone a date. Quoted literals, bracketed parts and the byte after \, _ or * never
// count. For example, "mm:ss" gives 2, "mmm yy" gives 1, "yyyy-mm-dd hh:mm" gives 3, and "0.00" or
// "General" give 0.
std::uint8_t CustomDateKind(const char* code)
{
    bool date = false;
    bool time = false;
    bool month = false;
    for (const char* p = code; *p; ++p) {
        const char c = static_cast<char>(*p | 0x20);
        if (*p == '"') {
            while (p[1] && p[1] != '"')
                ++p;
            if (p[1])
                ++p;
        } else if (*p == '[') {
            while (p[1] && p[1] != ']')
                ++p;
        } else if (*p == '\\' || *p == '_' || *p == '*') {
            if (p[1])
                ++p;
        } else if (*p == ';') {
            break; // the first section decides
        } else if (c == 'y' || c == 'd') {
            date = true;
        } else if (c == 'h' || c == 's') {
            time = true;
        } else if (c == 'm') {
            month = true;
        }
    }
    if (month && !time)
        date = true;
    return static_cast<std::uint8_t>((date ? 1 : 0) | (time ? 2 : 0));
}

// A date serial number as the text a legacy reader gives: "yyyy-MM-dd",
// "HH:mm:ss" or both.
bool DateText(double serial, bool date1904, std::uint8_t kind, std::string& out)
{
    // The negated test also rejects NaN. A negative or too-large serial returns false, and the
    // caller then shows the plain number.
    if (!(serial >= 0.0 && serial < 2958466.0))
        return false;
    double days = std::floor(serial);
    // The fraction of a day becomes whole seconds. One that rounds up to a full day moves on to
    // the next day, so 0.999999999 reads as day 1 at 00:00:00.
    long long seconds = std::llround((serial - days) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1.0;
    }
    QDate d;
    // In the 1904 system, serial 0 is the base day itself. In the 1900 system, serials below 61
    // count from a base one day later than the rest, so serials up to 59 keep their day, while 60,
    // the day that never was, and 61 both land on the first of March.
    if (date1904)
        d = QDate(1904, 1, 1).addDays(static_cast<qint64>(days));
    else if (days < 61.0) // the 1900 system counts a 29 February 1900 that never was
        d = QDate(1899, 12, 31).addDays(static_cast<qint64>(days));
    else
        d = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    char buf[32];
    const int h = static_cast<int>(seconds / 3600), m = static_cast<int>(seconds / 60 % 60),
              s = static_cast<int>(seconds % 60);
    if (kind == 2)
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
    else if (kind == 1)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), h, m, s);
    out = buf;
    return true;
}

// Streams one zip entry through a scanner; false when the entry or its XML is broken.
bool ScanEntry(unzFile zip, const std::string& name, XlsxPartScanner& scanner, std::uint64_t maxBytes, QString& error)
{
    if (unzLocateFile(zip, name.c_str(), 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK) {
        error = QStringLiteral("part %1 missing").arg(QString::fromStdString(name));
        return false;
    }
    std::uint64_t total = 0;
    bool ok = true;
    for (;;) {
        // The entry is inflated straight into the scanner's buffer, after whatever bytes the
        // scanner still holds from the previous chunk, so no copy is made.
        char* room = scanner.Reserve(kChunkBytes);
        const int n = unzReadCurrentFile(zip, room, static_cast<unsigned>(kChunkBytes));
        // A read error counts as a damaged part. So does a running total above maxBytes, which is
        // counted on inflated bytes rather than the size the zip declares.
        if (n < 0 || (total += static_cast<std::uint64_t>(std::max(n, 0))) > maxBytes) {
            error = QStringLiteral("part %1 is damaged").arg(QString::fromStdString(name));
            ok = false;
            break;
        }
        // A zero-byte read is the end of the entry. Finish then checks that the XML closed
        // everything it opened.
        if (n == 0) {
            ok = scanner.Finish();
            break;
        }
        if (!scanner.Scan(static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    if (!ok && error.isEmpty())
        error = QString::fromUtf8(scanner.Error() ? scanner.Error() : "reading stopped");
    // A part whose checksum does not match reports it at close.
    if (unzCloseCurrentFile(zip) != UNZ_OK && ok) {
        error = QStringLiteral("part %1 is damaged").arg(QString::fromStdString(name));
        ok = false;
    }
    return ok;
}

} // namespace

// The number is written in general form with 15 significant digits. So a stored
// 0.30000000000000004 reads "0.3", 1e20 reads "1e+20" and 123 reads "123".
std::string SheetNumberText(double value)
{
    char buf[64];
    if (value == 0.0)
        value = 0.0; // a stored -0 shows as 0
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
}

// UTF-8 characters are counted as the bytes that are not continuation bytes (10xxxxxx). For
// example, "é" is two bytes and counts as one.
std::size_t SheetTextChars(const char* text, std::size_t bytes)
{
    std::size_t chars = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        chars += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return chars;
}

struct XlsxReader::Package {
    unzFile zip = nullptr;
    ~Package()
    {
        if (zip)
            unzClose(zip);
    }
};

XlsxReader::XlsxReader() = default;
XlsxReader::~XlsxReader() = default;

// Reason() returns the stored pair only while m_error still equals its English text. Any later
// error written straight into m_error makes it fall back to LibraryWords.
bool XlsxReader::Fail(const BilingualText& reason)
{
    m_error = reason.en;
    m_reason = reason;
    return false;
}

bool XlsxReader::ReadPart(const std::string& name, std::string& out)
{
    return ReadZipEntry(m_package->zip, name, out, kMaxXmlPartBytes);
}

bool XlsxReader::Open(const QString& path)
{
    // All state from an earlier package is cleared first, and replacing m_package closes the
    // previous zip. So after a failed Open there are no sheets left to read.
    m_package = std::make_unique<Package>();
    m_sheetNames.clear();
    m_sheetParts.clear();
    m_sharedText.clear();
    m_sharedEnds.clear();
    m_dateStyle.clear();
    m_date1904 = false;
    m_package->zip = unzOpen64(QFile::encodeName(path).constData());
    if (!m_package->zip)
        return Fail({QStringLiteral("不是zip压缩包"), QStringLiteral("not a zip package")});

    XlsxBookLayout book;
    if (!ReadBookLayout(m_package->zip, book, m_error))
        return false;
    m_date1904 = book.date1904;
    for (const auto& sheet : book.sheets) {
        if (sheet.worksheet) {
            m_sheetNames.push_back(sheet.name);
            m_sheetParts.push_back(sheet.part);
        }
    }

    std::string xml;
    for (const auto& r : book.rels) {
        // Relationships are told apart by the end of their type. A failed shared-strings read
        // fails Open, while a styles part that cannot be read or parsed is skipped.
        if (EndsWith(r.type, "/sharedStrings")) {
            if (!ReadSharedStrings(r.target))
                return false;
        } else if (EndsWith(r.type, "/styles") && ReadPart(r.target, xml)) {
            pugi::xml_document styles;
            if (!styles.load_buffer(xml.data(), xml.size()))
                continue; // without styles every number reads as a number
            const pugi::xml_node sroot = styles.document_element();
            std::vector<std::pair<int, std::uint8_t>> custom;
            for (pugi::xml_node f = XmlChild(sroot, "numFmts").first_child(); f; f = f.next_sibling())
                if (XmlIsNamed(f, "numFmt"))
                    custom.emplace_back(f.attribute("numFmtId").as_int(), CustomDateKind(f.attribute("formatCode").value()));
            // The n-th xf becomes m_dateStyle[n], the index a cell's s attribute names. A custom
            // format with the same id as a built-in one overrides it. If several custom formats
            // share an id, the last one wins.
            for (pugi::xml_node xf = XmlChild(sroot, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
                if (!XmlIsNamed(xf, "xf"))
                    continue;
                const int id = xf.attribute("numFmtId").as_int();
                std::uint8_t kind = BuiltinDateKind(id);
                for (const auto& [cid, ckind] : custom)
                    if (cid == id)
                        kind = ckind;
                m_dateStyle.push_back(kind);
            }
        }
    }
    return true;
}

bool XlsxReader::ReadSharedStrings(const std::string& part)
{
    // Each finished <si> arrives here with its references resolved. Its _xHHHH_ escapes are
    // decoded, it is appended to the block, and its end offset is recorded.
    XlsxPartScanner scanner([this](std::string& text) {
        DecodeXmlStringEscapes(text);
        m_sharedText += text;
        m_sharedEnds.push_back(m_sharedText.size());
        return true;
    });
    // With no shared-strings entry, any cell that names a shared string later fails in ReadSheet
    // as out of range.
    if (unzLocateFile(m_package->zip, part.c_str(), 2) != UNZ_OK)
        return true; // a dangling relationship: no shared strings
    if (!ScanEntry(m_package->zip, part, scanner, kMaxSharedStringBytes, m_error)) {
        m_error = QStringLiteral("shared strings: %1").arg(m_error);
        return false;
    }
    return true;
}

bool XlsxReader::SharedString(std::size_t index, std::string& out) const
{
    if (index >= m_sharedEnds.size())
        return false;
    // Item i runs from the end of item i-1 to its own end. For example, items "ab", "" and "c"
    // make the block "abc" with ends 2, 2, 3, so item 1 is the empty range 2 to 2.
    const std::size_t start = index == 0 ? 0 : m_sharedEnds[index - 1];
    out.assign(m_sharedText, start, m_sharedEnds[index] - start);
    return true;
}

bool XlsxReader::ReadSheet(std::size_t index, const SheetRowSink& sink)
{
    if (!m_package || index >= m_sheetParts.size())
        return Fail({QStringLiteral("没有该工作表"), QStringLiteral("no such sheet")});
    // The scanner calls this for each finished cell, with the cell's kind already Empty and its
    // text cleared. Leaving it Empty, as a cell without a value does, drops the cell from its row.
    // Returning false with why set fails the sheet with that reason.
    auto resolve = [this](RawSheetCell& raw, SheetCell& cell, const char*& why) {
        using Type = RawSheetCell::Type;
        if (raw.type == Type::InlineString) {
            cell.text.swap(*raw.inlineText);
            DecodeXmlStringEscapes(cell.text);
            cell.kind = SheetCell::Kind::Text;
            return true;
        }
        if (!raw.hasValue)
            return true; // a formatted but empty cell
        std::string& value = *raw.value;
        switch (raw.type) {
        case Type::SharedString: {
            unsigned long long i = 0;
            const auto res = std::from_chars(value.data(), value.data() + value.size(), i);
            if (res.ec != std::errc() || !SharedString(static_cast<std::size_t>(i), cell.text)) {
                why = "a shared string index out of range";
                return false;
            }
            cell.kind = SheetCell::Kind::Text;
            return true;
        }
        case Type::Boolean:
            cell.text = value == "0" ? "FALSE" : "TRUE";
            cell.kind = SheetCell::Kind::Boolean;
            return true;
        case Type::FormulaString:
        case Type::Error:
        case Type::Date:
            cell.text.swap(value);
            if (raw.type == Type::FormulaString)
                DecodeXmlStringEscapes(cell.text);
            if (raw.type == Type::Date && cell.text.size() > 10 && cell.text[10] == 'T')
                cell.text[10] = ' ';
            cell.kind = SheetCell::Kind::Text;
            return true;
        default:
            break;
        }
        double number = 0.0;
        const char* end = value.data() + value.size();
        // Only a value that parses whole as a number counts as a number. Anything else, such as
        // text in an untyped cell, passes on as text.
        const auto res = std::from_chars(value.data(), end, number);
        if (res.ec != std::errc() || res.ptr != end) {
            cell.text.swap(value);
            cell.kind = SheetCell::Kind::Text;
            return true;
        }
        // A number in a date style becomes date or time text, unless DateText refuses its serial.
        // In that case it stays a number.
        const std::uint8_t kind = DateKind(raw.style);
        if (kind != 0 && DateText(number, m_date1904, kind, cell.text)) {
            cell.kind = SheetCell::Kind::Text;
        } else {
            cell.text = SheetNumberText(number);
            cell.kind = SheetCell::Kind::Number;
        }
        return true;
    };
    XlsxPartScanner scanner(resolve, sink);
    // The part's size is not limited: reading is linear in it and keeps one row.
    return ScanEntry(m_package->zip, m_sheetParts[index], scanner, UINT64_MAX, m_error);
}
