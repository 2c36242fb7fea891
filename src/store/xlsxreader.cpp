#include "store/xlsxreader.h"

#include <QDate>
#include <QFile>
#include <minizip/unzip.h>
#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Parts read whole (workbook, relationships, shared strings, styles) stop here;
// a larger one is a broken or hostile package.
constexpr std::size_t kMaxPartBytes = 512u * 1024u * 1024u;
constexpr std::size_t kChunkBytes = 1u << 20;

const char* LocalName(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool IsNamed(const pugi::xml_node& node, const char* local)
{
    return node.type() == pugi::node_element && std::strcmp(LocalName(node.name()), local) == 0;
}

pugi::xml_node Child(const pugi::xml_node& node, const char* local)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (IsNamed(c, local))
            return c;
    return {};
}

// Attribute by local name, so "r:id" and "id" both match "id".
pugi::xml_attribute Attr(const pugi::xml_node& node, const char* local)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(LocalName(a.name()), local) == 0)
            return a;
    return {};
}

bool EndsWith(const std::string& s, const char* tail)
{
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Part name of a relationship target: absolute targets start at the package
// root, relative ones at the folder of the part that owns the relationships.
std::string ResolveTarget(const std::string& baseDir, const std::string& target)
{
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : baseDir + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string piece = path.substr(start, end - start);
        if (piece == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty())
            out += '/';
        out += p;
    }
    return out;
}

std::string DirOf(const std::string& part)
{
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

struct Relationship {
    std::string id;
    std::string type;
    std::string target;
};

std::vector<Relationship> ParseRelationships(const std::string& xml, const std::string& baseDir)
{
    std::vector<Relationship> out;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size()))
        return out;
    for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
        if (!IsNamed(r, "Relationship") || std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
            continue;
        out.push_back({r.attribute("Id").value(), r.attribute("Type").value(),
                       ResolveTarget(baseDir, r.attribute("Target").value())});
    }
    return out;
}

// Text of a shared or inline string item: its own <t>, or the <t> of each run.
// Phonetic runs (<rPh>) are not part of the value.
void StringItemText(const pugi::xml_node& item, std::string& out)
{
    out.clear();
    for (pugi::xml_node n = item.first_child(); n; n = n.next_sibling()) {
        if (IsNamed(n, "t")) {
            out += n.text().get();
        } else if (IsNamed(n, "r")) {
            if (pugi::xml_node t = Child(n, "t"))
                out += t.text().get();
        }
    }
}

// 0 not a date, 1 date, 2 time, 3 date and time.
std::uint8_t BuiltinDateKind(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) || (id >= 50 && id <= 58))
        return 1;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || (id >= 45 && id <= 47))
        return 2;
    if (id == 22)
        return 3;
    return 0;
}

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
    if (!(serial >= 0.0 && serial < 2958466.0))
        return false;
    double days = std::floor(serial);
    long long seconds = std::llround((serial - days) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += 1.0;
    }
    QDate d;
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

// "BC12" -> column 54 (0-based); false when it holds no column letters.
bool ColumnOf(const char* ref, std::uint32_t& col)
{
    std::uint32_t c = 0;
    int letters = 0;
    for (; *ref; ++ref) {
        const char ch = static_cast<char>(*ref & ~0x20);
        if (ch < 'A' || ch > 'Z')
            break;
        if (++letters > 3)
            return false;
        c = c * 26 + static_cast<std::uint32_t>(ch - 'A' + 1);
    }
    if (letters == 0)
        return false;
    col = c - 1;
    return true;
}

} // namespace

std::string SheetNumberText(double value)
{
    char buf[64];
    if (value == 0.0)
        value = 0.0; // a stored -0 shows as 0
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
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

bool XlsxReader::Fail(const QString& text)
{
    m_error = text;
    return false;
}

bool XlsxReader::ReadPart(const std::string& name, std::string& out)
{
    out.clear();
    unzFile zip = m_package->zip;
    if (unzLocateFile(zip, name.c_str(), 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    char buf[65536];
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zip, buf, sizeof buf);
        if (n < 0 || out.size() + static_cast<std::size_t>(n) > kMaxPartBytes) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    // A part whose checksum does not match reports it at close.
    if (unzCloseCurrentFile(zip) != UNZ_OK)
        ok = false;
    return ok;
}

bool XlsxReader::Open(const QString& path)
{
    m_package = std::make_unique<Package>();
    m_sheetNames.clear();
    m_sheetParts.clear();
    m_sharedStrings.clear();
    m_dateStyle.clear();
    m_date1904 = false;
    m_package->zip = unzOpen64(QFile::encodeName(path).constData());
    if (!m_package->zip)
        return Fail(QStringLiteral("not a zip package"));

    std::string xml;
    std::string workbookPart = "xl/workbook.xml";
    if (ReadPart("_rels/.rels", xml))
        for (const auto& r : ParseRelationships(xml, ""))
            if (EndsWith(r.type, "/officeDocument"))
                workbookPart = r.target;
    if (!ReadPart(workbookPart, xml))
        return Fail(QStringLiteral("no workbook part"));
    pugi::xml_document workbook;
    if (!workbook.load_buffer(xml.data(), xml.size()))
        return Fail(QStringLiteral("workbook part is not well-formed"));
    const pugi::xml_node root = workbook.document_element();
    if (pugi::xml_node pr = Child(root, "workbookPr")) {
        const std::string v = pr.attribute("date1904").value();
        m_date1904 = v == "1" || v == "true";
    }

    const std::string dir = DirOf(workbookPart);
    std::vector<Relationship> rels;
    const std::string relsPart = dir + "_rels/" + workbookPart.substr(dir.size()) + ".rels";
    if (ReadPart(relsPart, xml))
        rels = ParseRelationships(xml, dir);
    for (pugi::xml_node s = Child(root, "sheets").first_child(); s; s = s.next_sibling()) {
        if (!IsNamed(s, "sheet"))
            continue;
        const std::string id = Attr(s, "id").value();
        for (const auto& r : rels) {
            if (r.id == id && EndsWith(r.type, "/worksheet")) {
                m_sheetNames.emplace_back(s.attribute("name").value());
                m_sheetParts.push_back(r.target);
                break;
            }
        }
    }

    for (const auto& r : rels) {
        if (EndsWith(r.type, "/sharedStrings") && ReadPart(r.target, xml)) {
            pugi::xml_document sst;
            if (!sst.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata))
                return Fail(QStringLiteral("shared strings are not well-formed"));
            std::string text;
            for (pugi::xml_node si = sst.document_element().first_child(); si; si = si.next_sibling()) {
                if (!IsNamed(si, "si"))
                    continue;
                StringItemText(si, text);
                m_sharedStrings.push_back(text);
            }
        } else if (EndsWith(r.type, "/styles") && ReadPart(r.target, xml)) {
            pugi::xml_document styles;
            if (!styles.load_buffer(xml.data(), xml.size()))
                continue; // without styles every number reads as a number
            const pugi::xml_node sroot = styles.document_element();
            std::vector<std::pair<int, std::uint8_t>> custom;
            for (pugi::xml_node f = Child(sroot, "numFmts").first_child(); f; f = f.next_sibling())
                if (IsNamed(f, "numFmt"))
                    custom.emplace_back(f.attribute("numFmtId").as_int(), CustomDateKind(f.attribute("formatCode").value()));
            for (pugi::xml_node xf = Child(sroot, "cellXfs").first_child(); xf; xf = xf.next_sibling()) {
                if (!IsNamed(xf, "xf"))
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
    m_row.reserve(64);
    return true;
}

bool XlsxReader::CellText(const void* node, SheetCell& cell) const
{
    const pugi::xml_node c = *static_cast<const pugi::xml_node*>(node);
    const std::string_view type = c.attribute("t").value();
    const pugi::xml_node v = Child(c, "v");
    const char* value = v.text().get();
    if (type == "inlineStr") {
        StringItemText(Child(c, "is"), cell.text);
        cell.kind = SheetCell::Kind::Text;
        return true;
    }
    if (!v)
        return true; // a formatted but empty cell
    if (type == "s") {
        unsigned long index = 0;
        const auto res = std::from_chars(value, value + std::strlen(value), index);
        if (res.ec != std::errc() || index >= m_sharedStrings.size())
            return false;
        cell.text = m_sharedStrings[index];
        cell.kind = SheetCell::Kind::Text;
    } else if (type == "b") {
        cell.text = std::strcmp(value, "0") == 0 ? "FALSE" : "TRUE";
        cell.kind = SheetCell::Kind::Boolean;
    } else if (type == "str" || type == "e" || type == "d") {
        cell.text = value;
        if (type == "d" && cell.text.size() > 10 && cell.text[10] == 'T')
            cell.text[10] = ' ';
        cell.kind = SheetCell::Kind::Text;
    } else {
        double number = 0.0;
        const char* end = value + std::strlen(value);
        const auto res = std::from_chars(value, end, number);
        if (res.ec != std::errc() || res.ptr != end) {
            cell.text = value;
            cell.kind = SheetCell::Kind::Text;
            return true;
        }
        const unsigned style = c.attribute("s").as_uint();
        const std::uint8_t kind = style < m_dateStyle.size() ? m_dateStyle[style] : 0;
        if (kind != 0 && DateText(number, m_date1904, kind, cell.text)) {
            cell.kind = SheetCell::Kind::Text;
        } else {
            cell.text = SheetNumberText(number);
            cell.kind = SheetCell::Kind::Number;
        }
    }
    return true;
}

bool XlsxReader::ParseRows(const char* data, std::size_t size, std::uint32_t& nextRow, const SheetRowSink& sink)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size, pugi::parse_default | pugi::parse_fragment | pugi::parse_ws_pcdata,
                         pugi::encoding_utf8))
        return Fail(QStringLiteral("sheet rows are not well-formed"));
    for (pugi::xml_node r = doc.first_child(); r; r = r.next_sibling()) {
        if (!IsNamed(r, "row"))
            continue;
        std::uint32_t row = nextRow;
        if (pugi::xml_attribute ra = r.attribute("r")) {
            const unsigned long long n = ra.as_ullong();
            if (n == 0 || n > kSheetMaxRows || n - 1 < nextRow)
                return Fail(QStringLiteral("row number out of order or range"));
            row = static_cast<std::uint32_t>(n - 1);
        } else if (row >= kSheetMaxRows) {
            return Fail(QStringLiteral("too many rows"));
        }
        m_row.clear();
        for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
            if (!IsNamed(c, "c"))
                continue;
            std::uint32_t col = static_cast<std::uint32_t>(m_row.size());
            if (pugi::xml_attribute ca = c.attribute("r"))
                if (!ColumnOf(ca.value(), col) || col < m_row.size())
                    return Fail(QStringLiteral("cell reference out of order"));
            if (col >= kSheetMaxColumns)
                return Fail(QStringLiteral("column out of range"));
            m_row.resize(col + 1);
            if (!CellText(&c, m_row.back()))
                return Fail(QStringLiteral("shared string index out of range"));
        }
        if (!sink(row, m_row))
            return Fail(QStringLiteral("reading stopped"));
        nextRow = row + 1;
    }
    return true;
}

bool XlsxReader::ReadSheet(std::size_t index, const SheetRowSink& sink)
{
    if (!m_package || index >= m_sheetParts.size())
        return Fail(QStringLiteral("no such sheet"));
    unzFile zip = m_package->zip;
    if (unzLocateFile(zip, m_sheetParts[index].c_str(), 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return Fail(QStringLiteral("sheet part missing"));
    struct Closer {
        unzFile zip;
        ~Closer() { unzCloseCurrentFile(zip); }
    } closer{zip};

    std::string buf;
    std::vector<char> chunk(kChunkBytes);
    std::string closeRow;
    std::string closeData;
    bool inData = false;
    std::uint32_t nextRow = 0;
    for (;;) {
        const int n = unzReadCurrentFile(zip, chunk.data(), static_cast<unsigned>(chunk.size()));
        if (n < 0)
            return Fail(QStringLiteral("sheet part is damaged"));
        if (n == 0)
            return inData ? Fail(QStringLiteral("sheet part ends early")) : true; // no sheetData: an empty sheet
        buf.append(chunk.data(), static_cast<std::size_t>(n));

        if (!inData) {
            // Find the <sheetData> start tag, with whatever namespace prefix the writer chose.
            std::size_t pos = 0;
            for (;;) {
                pos = buf.find("sheetData", pos);
                if (pos == std::string::npos || pos + 10 > buf.size())
                    break;
                std::size_t lt = pos;
                while (lt > 0 && buf[lt - 1] != '<' && buf[lt - 1] != '>' && buf[lt - 1] != ' ' && pos - lt < 32)
                    --lt;
                const char after = buf[pos + 9];
                if (lt > 0 && buf[lt - 1] == '<' && (after == '>' || after == '/' || after == ' ' || after == '\t'
                                                     || after == '\r' || after == '\n')) {
                    const std::string prefix = buf.substr(lt, pos - lt);
                    if (prefix.empty() || prefix.back() == ':') {
                        const std::size_t gt = buf.find('>', pos);
                        if (gt == std::string::npos)
                            break; // tag continues in the next chunk
                        if (buf[gt - 1] == '/')
                            return true; // <sheetData/>: an empty sheet
                        closeRow = "</" + prefix + "row>";
                        closeData = "</" + prefix + "sheetData>";
                        buf.erase(0, gt + 1);
                        inData = true;
                        break;
                    }
                }
                pos += 9;
            }
            if (!inData)
                continue;
        }

        const std::size_t end = buf.find(closeData);
        if (end != std::string::npos)
            return ParseRows(buf.data(), end, nextRow, sink);
        const std::size_t last = buf.rfind(closeRow);
        if (last != std::string::npos) {
            const std::size_t cut = last + closeRow.size();
            if (!ParseRows(buf.data(), cut, nextRow, sink))
                return false;
            buf.erase(0, cut);
        }
    }
}
