/*
 * Writes one sheet's rows into an .xlsx package, either as a new workbook or as a copy of an
 * existing one. In the copy, the sheet with the target's name (matched case-insensitively) is
 * replaced or added, and a backup sheet is added when none of its name exists. libxlsxwriter first
 * builds a skeleton workbook in the temporary folder with the named sheets and marker cells. Their
 * sheet parts are read back and cut around <sheetData>, and the plan's rows are streamed between
 * head and tail through BlockDeflater into a new zip. Every other source entry is copied with its
 * compressed bytes unchanged. The workbook, its relationships and the content types are edited as
 * text only when a sheet is added or the calculation chain is dropped.
 */
#include "store/xlsxpackage.h"

#include "store/xlsxbookwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <thread>

namespace {

// These strings go into added elements or are compared with the package's. The main namespace is
// the transitional one that NamespaceIsTransitional requires.
const char kMainNamespace[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRelNamespace[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kWorksheetRelType[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char kWorksheetContentType[] = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
const std::string kContentTypesPart = "[Content_Types].xml";
// The sheet part is most of the file: it is deflated fast, in blocks on
// several threads (deflating harder costs several times the time for a
// fifth of its size).
constexpr int kSheetLevel = 1;
// Parts rewritten whole through ZipOut::Put (workbook, relationships, content types) are small and
// are deflated at zlib's default level.
constexpr int kPartLevel = 6;
constexpr std::size_t kDeflateBlockBytes = 1u << 20;
// 32 KiB is the furthest deflate looks back, so priming a block with more of the block before
// would gain nothing.
constexpr std::size_t kDictionaryBytes = 32u * 1024u;
constexpr unsigned kMostDeflateThreads = 4;

// Part names compare without regard to (ASCII) case, as the zip lookups here
// find them: a package may name a part otherwise than its relationships do.
bool SamePart(std::string_view a, std::string_view b)
{
    // Only A to Z are folded, so names with other letters compare byte for byte.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

const char* LocalName(const char* name)
{
    // strrchr takes the last colon, so "x:id" gives "id", and a name without a colon is returned
    // whole.
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// Attribute by local name, so "r:id" and "id" both match "id".
pugi::xml_attribute Attr(const pugi::xml_node& node, const char* local)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(LocalName(a.name()), local) == 0)
            return a;
    return {};
}

std::string Prefix(const char* name)
{
    // The prefix keeps its colon, so "x:sheets" gives "x:" and can be put straight before a local
    // name. A name without a colon gives an empty prefix.
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string(name, static_cast<std::size_t>(colon - name) + 1) : std::string();
}

// Part name of a relationship target: absolute targets start at the package
// root, relative ones at the folder of the part that owns the relationships.
std::string ResolveTarget(const std::string& baseDir, const std::string& target)
{
    // Example: base "xl/worksheets/" with target "../media/a.png" gives "xl/media/a.png", and
    // "/xl/styles.xml" gives "xl/styles.xml". A ".." at the root is dropped, and empty and "."
    // pieces vanish, so "a//./b" becomes "a/b".
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : baseDir + target;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // The loop runs while start <= size so that the piece after the final slash is taken too. An
    // empty last piece is skipped.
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
    // The trailing slash is kept: "xl/workbook.xml" gives "xl/", and a part at the root gives an
    // empty folder.
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::vector<XlsxRelationship> ParseRelationships(const std::string& xml, const std::string& baseDir)
{
    std::vector<XlsxRelationship> out;
    pugi::xml_document doc;
    // A relationships part that does not parse gives no relationships rather than an error.
    // ReadBookLayout then finds no part for any sheet.
    if (!doc.load_buffer(xml.data(), xml.size()))
        return out;
    for (pugi::xml_node r = doc.document_element().first_child(); r; r = r.next_sibling()) {
        // External targets are not parts of the package and are skipped. The other relationships
        // keep their id and type, and their target is resolved to a part name.
        if (!XmlIsNamed(r, "Relationship") || std::strcmp(r.attribute("TargetMode").value(), "External") == 0)
            continue;
        out.push_back({r.attribute("Id").value(), r.attribute("Type").value(),
                       ResolveTarget(baseDir, r.attribute("Target").value())});
    }
    return out;
}

std::string EscapeAttribute(const std::string& text)
{
    // Escapes text for an attribute value in double quotes. The apostrophe is left alone because
    // every attribute built here is double-quoted.
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Inserts `text` just before the end tag of the element `name` (its last one
// in the document), turning <name/> into <name>text</name> if need be.
bool InsertBeforeEnd(std::string& xml, const pugi::xml_node& node, const std::string& text)
{
    const std::string name = node.name();
    // The search runs from the end, so it finds the end tag named last in the text. For the root
    // element and a single <sheets> list, that is the element's own end tag.
    const std::size_t close = xml.rfind("</" + name);
    if (close != std::string::npos && !node.first_child().empty()) {
        xml.insert(close, text);
        return true;
    }
    // An element without children: <name .../> or <name ...></name>.
    const std::size_t start = static_cast<std::size_t>(node.offset_debug());
    const std::size_t gt = xml.find('>', start);
    if (gt == std::string::npos)
        return false;
    // A '/' before the first '>' marks a self-closing tag, so "<sheets/>" becomes
    // "<sheets>text</sheets>". Otherwise the empty element's end tag must come after its start
    // tag.
    if (xml[gt - 1] == '/') {
        xml.replace(gt - 1, 2, ">" + text + "</" + name + ">");
        return true;
    }
    if (close == std::string::npos || close < gt)
        return false;
    xml.insert(close, text);
    return true;
}

// Removes the element `node` (one without element children) from the text.
bool RemoveElement(std::string& xml, const pugi::xml_node& node)
{
    const std::size_t start = static_cast<std::size_t>(node.offset_debug());
    // The byte before the element's name must be its '<'. Anything else means the text no longer
    // matches the parse.
    if (start == 0 || xml[start - 1] != '<')
        return false;
    std::size_t gt = xml.find('>', start);
    if (gt == std::string::npos)
        return false;
    // For an element with content, the end is the '>' of the first matching end tag after it. That
    // is why the element must not contain one of its own name.
    if (xml[gt - 1] != '/') {
        const std::size_t close = xml.find("</" + std::string(node.name()), gt);
        gt = close == std::string::npos ? close : xml.find('>', close);
        if (gt == std::string::npos)
            return false;
    }
    // Erases from '<' through the closing '>' inclusive: gt + 2 − start bytes, starting at start −
    // 1.
    xml.erase(start - 1, gt + 2 - start);
    return true;
}

struct UnzipCloser {
    // The deleter closes the unzip handle whenever an Unzip goes out of scope, on every early
    // return too.
    void operator()(void* zip) const { unzClose(zip); }
};
using Unzip = std::unique_ptr<void, UnzipCloser>;

struct EntryMeta {
    uLong dosDate = 0x00210000; // 1980-01-01 00:00, as libxlsxwriter dates its entries
    uLong internalFa = 0;
    uLong externalFa = 0;
};

EntryMeta MetaOf(const unz_file_info64& info)
{
    // Copying the source entry's date and attributes lets a copied or rewritten entry keep them.
    return {info.dosDate, info.internal_fa, info.external_fa};
}

// Name and details of the entry the unzip handle is at.
bool CurrentEntry(unzFile zip, std::string& name, unz_file_info64& info)
{
    char buf[4096];
    // Names of 4,096 bytes or more are refused rather than cut, so a name read here is always
    // whole.
    if (unzGetCurrentFileInfo64(zip, &info, buf, sizeof buf, nullptr, 0, nullptr, 0) != UNZ_OK
        || info.size_filename >= sizeof buf)
        return false;
    name.assign(buf, info.size_filename);
    return true;
}

bool LocateEntry(unzFile zip, const std::string& name, unz_file_info64& info)
{
    std::string found;
    // unzLocateFile with 2 compares names case-insensitively, as SamePart does. info is filled in
    // for the entry found.
    return unzLocateFile(zip, name.c_str(), 2) == UNZ_OK && CurrentEntry(zip, found, info);
}

// True when a sheet part's view marks it as the selected tab.
bool SheetIsSelected(unzFile zip, const std::string& part)
{
    if (unzLocateFile(zip, part.c_str(), 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    std::string head;
    char buf[65536];
    // Reading stops once "sheetData" appears or after about 1 MiB, since the sheet view comes
    // before the rows.
    while (head.size() < (1u << 20) && head.find("sheetData") == std::string::npos) {
        const int n = unzReadCurrentFile(zip, buf, sizeof buf);
        if (n <= 0)
            break;
        head.append(buf, static_cast<std::size_t>(n));
    }
    unzCloseCurrentFile(zip);
    // Only the text before sheetData is searched, so a matching string inside the cells cannot
    // count. With no sheetData found, find gives npos and the whole head is kept.
    head.resize(std::min(head.size(), head.find("sheetData")));
    for (const char* mark : {"tabSelected=\"1\"", "tabSelected=\"true\"", "tabSelected='1'", "tabSelected='true'"})
        if (head.find(mark) != std::string::npos)
            return true;
    return false;
}

// A zip package being written.
class ZipOut {
public:
    // APPEND_STATUS_CREATE starts a new file at the path. A null handle means it could not be
    // opened, and IsOpen is then false.
    explicit ZipOut(const QString& path) : m_zip(zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE)) {}
    ~ZipOut()
    {
        // A package that was not closed through Close, after an early return on failure, is still
        // closed here with whatever entries were written.
        if (m_zip)
            zipClose(m_zip, nullptr);
    }
    bool IsOpen() const { return m_zip != nullptr; }

    // Copies the entry the unzip handle is at, its compressed bytes as they are.
    bool CopyRaw(unzFile from, const std::string& name, const unz_file_info64& info)
    {
        int method = 0;
        int level = 0;
        // raw = 1 opens the entry without inflating it and returns its method and level. The new
        // entry is opened raw with the same method and level, so the compressed bytes pass through
        // unchanged.
        if (unzOpenCurrentFile2(from, &method, &level, 1) != UNZ_OK)
            return false;
        const zip_fileinfo zi = FileInfo(MetaOf(info));
        // Zip64 fields are asked for when either size reaches 0xFFFFFFFF, the limit of the plain
        // headers.
        const bool zip64 = info.uncompressed_size >= 0xFFFFFFFFu || info.compressed_size >= 0xFFFFFFFFu;
        bool ok = zipOpenNewFileInZip2_64(m_zip, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, method, level, 1,
                                          zip64 ? 1 : 0)
                  == ZIP_OK;
        char buf[65536];
        while (ok) {
            const int n = unzReadCurrentFile(from, buf, sizeof buf);
            if (n < 0)
                ok = false;
            if (n <= 0)
                break;
            ok = zipWriteInFileInZip(m_zip, buf, static_cast<unsigned>(n)) == ZIP_OK;
        }
        unzCloseCurrentFile(from);
        // A raw entry is closed with the source's uncompressed size and CRC, because they cannot
        // be computed from the compressed bytes. The close is tried even after a failed read or
        // write.
        return zipCloseFileInZipRaw64(m_zip, info.uncompressed_size, info.crc) == ZIP_OK && ok;
    }

    // An entry whose deflated bytes the caller makes.
    bool BeginRaw(const std::string& name, const EntryMeta& meta, int level, bool zip64)
    {
        const zip_fileinfo zi = FileInfo(meta);
        // With raw = 1 and Z_DEFLATED, the caller's bytes are written as they are, and EndRaw
        // supplies their size and CRC.
        return zipOpenNewFileInZip2_64(m_zip, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, level, 1,
                                       zip64 ? 1 : 0)
               == ZIP_OK;
    }
    bool EndRaw(std::uint64_t size, uLong crc) { return zipCloseFileInZipRaw64(m_zip, size, crc) == ZIP_OK; }

    bool Begin(const std::string& name, const EntryMeta& meta, int level, bool zip64)
    {
        const zip_fileinfo zi = FileInfo(meta);
        // Here minizip deflates the bytes itself. -MAX_WBITS selects a raw deflate stream, the
        // form zip entries hold.
        return zipOpenNewFileInZip3_64(m_zip, name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, level, 0,
                                       -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, zip64 ? 1 : 0)
               == ZIP_OK;
    }
    bool Write(const char* data, std::size_t size)
    {
        while (size > 0) {
            // zipWriteInFileInZip takes an unsigned length, so larger data goes in pieces of at
            // most 1 GiB.
            const unsigned n = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
            if (zipWriteInFileInZip(m_zip, data, n) != ZIP_OK)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }
    bool End() { return zipCloseFileInZip(m_zip) == ZIP_OK; }
    bool Put(const std::string& name, const EntryMeta& meta, const std::string& bytes)
    {
        // Only for small parts: no zip64 fields, and level kPartLevel.
        return Begin(name, meta, kPartLevel, false) && Write(bytes.data(), bytes.size()) && End();
    }
    bool Close()
    {
        const bool ok = zipClose(m_zip, nullptr) == ZIP_OK;
        // The handle is cleared so the destructor does not close it again.
        m_zip = nullptr;
        return ok;
    }

private:
    static zip_fileinfo FileInfo(const EntryMeta& meta)
    {
        zip_fileinfo zi{};
        zi.dosDate = meta.dosDate;
        zi.internal_fa = meta.internalFa;
        zi.external_fa = meta.externalFa;
        return zi;
    }

    zipFile m_zip;
};

// Deflates an entry's bytes in 1 MiB blocks, a batch of blocks at a time on
// their own threads while the next batch fills, each block primed with the
// end of the one before it. Every block but the last ends on a byte boundary
// (a sync flush), so the blocks together are one deflate stream. Buffers and
// deflate states are made once and reused.
class BlockDeflater {
public:
    BlockDeflater(ZipOut& zip, int level)
        : m_zip(zip), m_width(std::clamp(std::thread::hardware_concurrency(), 1u, kMostDeflateThreads)),
          m_blocks(2 * m_width), m_streams(m_width)
    {
        for (z_stream& z : m_streams)
            m_ok = m_ok && deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~BlockDeflater()
    {
        // Running threads hold references to blocks and streams, so they are joined before either
        // is freed.
        Join();
        for (z_stream& z : m_streams)
            deflateEnd(&z);
    }
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    bool Write(const char* data, std::size_t size)
    {
        while (size > 0 && m_ok) {
            Block& block = Filling();
            // Example: 2.5 MiB written in one call fills two blocks, each passed on by NextBlock,
            // and leaves 0.5 MiB in a third.
            const std::size_t n = std::min(size, kDeflateBlockBytes - block.in.size());
            block.in.append(data, n);
            data += n;
            size -= n;
            if (block.in.size() == kDeflateBlockBytes)
                NextBlock();
        }
        return m_ok;
    }

    // Deflates what is left; the entry's size and checksum come back.
    bool Finish(std::uint64_t& size, uLong& crc)
    {
        // The block being filled is the last one, even when empty, and it ends the stream with
        // Z_FINISH. Launch first collects the batch still running, and Collect then waits for this
        // one, so blocks reach the zip in order.
        Filling().last = true;
        Launch(m_filled + 1);
        Collect();
        size = m_size;
        crc = m_crc;
        return m_ok;
    }

private:
    struct Block {
        std::string dictionary; // the end of the block before
        std::string in;
        std::unique_ptr<char[]> out;
        std::size_t outCapacity = 0;
        std::size_t outSize = 0;
        uLong crc = 0;
        bool last = false;
        bool ok = false;
    };

    static void Deflate(Block& b, z_stream& z)
    {
        // A block's output buffer is made the first time it is used, so a
        // small sheet costs one.
        const uLong bound = deflateBound(&z, static_cast<uLong>(b.in.size())) + 16;
        if (b.outCapacity < bound) {
            b.out = std::make_unique_for_overwrite<char[]>(bound);
            b.outCapacity = bound;
        }
        // Each block gets its own CRC, and Collect combines them in order into the entry's CRC.
        b.crc = crc32(0L, reinterpret_cast<const Bytef*>(b.in.data()), static_cast<uInt>(b.in.size()));
        // The stream is reset for every block and primed with the end of the block before, so
        // matches can reach back across the block boundary.
        b.ok = deflateReset(&z) == Z_OK
               && (b.dictionary.empty()
                   || deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(b.dictionary.data()),
                                           static_cast<uInt>(b.dictionary.size()))
                          == Z_OK);
        if (!b.ok)
            return;
        z.next_in = reinterpret_cast<Bytef*>(b.in.data());
        z.avail_in = static_cast<uInt>(b.in.size());
        z.next_out = reinterpret_cast<Bytef*>(b.out.get());
        z.avail_out = static_cast<uInt>(b.outCapacity);
        // A sync flush ends the block on a byte boundary without ending the stream, so the next
        // block's bytes follow it directly.
        const int r = deflate(&z, b.last ? Z_FINISH : Z_SYNC_FLUSH);
        // The block fails unless all its input was taken and deflate returned Z_STREAM_END for the
        // last block or Z_OK for any other.
        b.ok = (b.last ? r == Z_STREAM_END : r == Z_OK) && z.avail_in == 0;
        b.outSize = b.outCapacity - z.avail_out;
    }

    // Half 0 holds slots 0 to m_width − 1, and half 1 follows it.
    Block& Filling() { return m_blocks[m_half * m_width + m_filled]; }

    void NextBlock()
    {
        const Block& full = Filling();
        // Up to 32 KiB from the end of the full block become the next block's dictionary.
        const std::size_t keep = std::min(full.in.size(), kDictionaryBytes);
        const std::string_view tail(full.in.data() + full.in.size() - keep, keep);
        // While the half has room, the next slot is used. When it is full, the half is set
        // deflating and filling moves to the other half. Launch has just collected and written
        // that half's batch, so its blocks can be reused.
        if (m_filled + 1 < m_width) {
            ++m_filled;
        } else {
            Launch(m_width);
            m_half ^= 1;
            m_filled = 0;
        }
        Block& next = Filling();
        // The dictionary is copied, not viewed. With width 2, the last block of half 0 primes slot
        // 0 of half 1, and half 0 is refilled while half 1 may still be deflating.
        next.dictionary.assign(tail);
        next.in.clear();
        next.last = false;
    }

    // Writes the running batch out and sets the first `count` blocks of the filled half going.
    void Launch(std::size_t count)
    {
        // Collecting first means at most one batch runs at a time and batches reach the zip in the
        // order they were filled.
        Collect();
        m_running = m_half;
        m_runningCount = count;
        // Block i of the half always uses stream i, so no stream is shared between running
        // threads.
        for (std::size_t i = 0; i < count; ++i)
            m_threads.emplace_back(Deflate, std::ref(m_blocks[m_half * m_width + i]), std::ref(m_streams[i]));
    }

    void Join()
    {
        for (std::thread& t : m_threads)
            t.join();
        m_threads.clear();
    }

    void Collect()
    {
        Join();
        for (std::size_t i = 0; i < m_runningCount; ++i) {
            const Block& b = m_blocks[m_running * m_width + i];
            // Once a block fails, nothing more is written, and Write and Finish report false.
            m_ok = m_ok && b.ok && m_zip.Write(b.out.get(), b.outSize);
            // crc32_combine joins the CRC so far with the block's, given the block's length, which
            // gives the whole entry's CRC without reading it again.
            m_crc = crc32_combine(m_crc, b.crc, static_cast<z_off_t>(b.in.size()));
            m_size += b.in.size();
        }
        m_runningCount = 0;
    }

    ZipOut& m_zip;
    const std::size_t m_width;
    std::vector<Block> m_blocks; // two halves of m_width: one fills while the other deflates
    std::vector<z_stream> m_streams;
    std::vector<std::thread> m_threads;
    std::size_t m_half = 0;     // the half being filled
    std::size_t m_filled = 0;   // its block being filled
    std::size_t m_running = 0;  // the half being deflated
    std::size_t m_runningCount = 0;
    bool m_ok = true;
    std::uint64_t m_size = 0;
    uLong m_crc = crc32(0L, nullptr, 0);
};

// A sheet part as libxlsxwriter wrote it, cut around its rows.
struct SheetFrame {
    std::string part;
    EntryMeta meta;
    std::string head; // up to and with <sheetData>, or the whole part when it has no rows
    std::string tail; // from </sheetData>
};

bool CutFrame(const std::string& xml, SheetFrame& frame)
{
    // libxlsxwriter writes <sheetData> without prefix or attributes, so a plain search finds it.
    const std::size_t open = xml.find("<sheetData>");
    const std::size_t close = xml.find("</sheetData>");
    if (open == std::string::npos || close == std::string::npos || close < open) {
        frame.head = xml; // <sheetData/>: a sheet without cells
        frame.tail.clear();
        // A part that has neither form is refused.
        return xml.find("<sheetData/>") != std::string::npos;
    }
    // The head ends with "<sheetData>" and the tail starts at "</sheetData>". The skeleton's
    // marker rows between them are dropped.
    frame.head = xml.substr(0, open + std::strlen("<sheetData>"));
    frame.tail = xml.substr(close);
    return true;
}

// Writes a sheet part: the frame around the plan's rows.
bool WriteSheet(ZipOut& zip, const std::string& part, const EntryMeta& meta, const SheetFrame& frame,
                const XlsxSheetPlan& plan)
{
    // Zip64 must be chosen before the entry opens, so it is judged from the plan's XML byte count
    // plus the frame's size.
    const bool zip64 = plan.xmlBytes + frame.head.size() + frame.tail.size() >= 0xFFFFFFFFu;
    if (!zip.BeginRaw(part, meta, kSheetLevel, zip64))
        return false;
    // The deflater is made after the entry opens and writes blocks into it as they finish. Its
    // destructor joins its threads on every return.
    BlockDeflater deflater(zip, kSheetLevel);
    if (!deflater.Write(frame.head.data(), frame.head.size()))
        return false;
    // A frame without a tail is a sheet without cells. Only its head is written, and the plan's
    // rows are not asked for.
    if (!frame.tail.empty()) {
        // Rows go from plan.rows through XlsxRowWriter straight into the deflater, so the sheet's
        // XML is never held whole.
        XlsxRowWriter rows([&deflater](const char* data, std::size_t size) { return deflater.Write(data, size); });
        if (!plan.rows(rows) || !rows.Finish() || !deflater.Write(frame.tail.data(), frame.tail.size()))
            return false;
    }
    std::uint64_t size = 0;
    uLong crc = 0;
    // Finish returns the size and CRC of the uncompressed XML, which EndRaw writes into the
    // entry's headers.
    return deflater.Finish(size, crc) && zip.EndRaw(size, crc);
}

// Writes the markers that make libxlsxwriter give the sheet's <dimension>.
bool AddSkeletonSheet(XlsxBookWriter& book, const XlsxSheetPlan& plan)
{
    if (!book.AddSheet(plan.name))
        return false;
    const SheetExtent& e = plan.extent;
    if (!e.any)
        return true;
    // The "x" cells only widen the skeleton's <dimension> to the plan's extent. They lie inside
    // <sheetData>, so CutFrame cuts them away. A one-cell extent gets one marker, and an empty
    // sheet none.
    if (!book.WriteTextCell(e.firstRow, e.firstColumn, "x"))
        return false;
    return (e.lastRow == e.firstRow && e.lastColumn == e.firstColumn) || book.WriteTextCell(e.lastRow, e.lastColumn, "x");
}

bool NamespaceIsTransitional(const pugi::xml_node& root)
{
    const std::string prefix = Prefix(root.name());
    // Example: root "x:workbook" gives prefix "x:" and the attribute xmlns:x; an unprefixed root
    // checks xmlns.
    const std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + prefix.substr(0, prefix.size() - 1);
    return std::strcmp(root.attribute(attr.c_str()).value(), kMainNamespace) == 0;
}

// The prefix bound to the relationships namespace on the root, or nullopt.
std::optional<std::string> RelationshipPrefix(const pugi::xml_node& root)
{
    for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute())
        if (std::strncmp(a.name(), "xmlns:", 6) == 0 && std::strcmp(a.value(), kRelNamespace) == 0)
            return std::string(a.name() + 6);
    return std::nullopt;
}

struct AddedSheet {
    const XlsxSheetPlan* plan;
    std::string part;
    SheetFrame* frame;
};

// The workbook, its relationships and the content types with the added
// sheets in them and the calculation chain left out.
struct EditedParts {
    std::string workbook;
    std::string rels;
    std::string contentTypes;
    bool workbookChanged = false;
    bool relsChanged = false;
    bool contentTypesChanged = false;
};

bool EditParts(const XlsxBookLayout& book, const std::vector<AddedSheet>& added, const std::string& calcChain,
               EditedParts& parts, QString& why)
{
    pugi::xml_document workbook;
    pugi::xml_document rels;
    pugi::xml_document types;
    if (!workbook.load_buffer(parts.workbook.data(), parts.workbook.size()))
        return why = QStringLiteral("its workbook part is not well-formed"), false;
    // The relationships and content types are needed both for dropping the calculation chain and
    // for adding sheets.
    const bool needRels = !added.empty() || !calcChain.empty();
    if (needRels
        && (!rels.load_buffer(parts.rels.data(), parts.rels.size())
            || !types.load_buffer(parts.contentTypes.data(), parts.contentTypes.size())))
        return why = QStringLiteral("its relationships or content types are missing or not well-formed"), false;

    if (!calcChain.empty()) {
        // Only the first calcChain relationship and the first override naming the chain's part are
        // removed, each from the text. The chain's own entry is left out when the package is
        // copied.
        for (pugi::xml_node r = rels.document_element().first_child(); r; r = r.next_sibling()) {
            if (XmlIsNamed(r, "Relationship") && EndsWith(r.attribute("Type").value(), "/calcChain")) {
                if (!RemoveElement(parts.rels, r))
                    return why = QStringLiteral("its relationships cannot be edited"), false;
                parts.relsChanged = true;
                break;
            }
        }
        for (pugi::xml_node o = types.document_element().first_child(); o; o = o.next_sibling()) {
            if (XmlIsNamed(o, "Override") && SamePart(o.attribute("PartName").value(), "/" + calcChain)) {
                if (!RemoveElement(parts.contentTypes, o))
                    return why = QStringLiteral("its content types cannot be edited"), false;
                parts.contentTypesChanged = true;
                break;
            }
        }
    }
    if (added.empty())
        return true;

    const pugi::xml_node root = workbook.document_element();
    const pugi::xml_node sheets = XmlChild(root, "sheets");
    if (!sheets)
        return why = QStringLiteral("its workbook has no sheet list"), false;
    const std::optional<std::string> relPrefix = RelationshipPrefix(root);
    // New elements take the prefix of the elements they join, so they land in the same namespace
    // as their siblings.
    const std::string sheetTag = "<" + Prefix(sheets.name()) + "sheet ";
    // Sheet ids and relationship ids the workbook does not use yet.
    std::set<unsigned> sheetIds;
    for (const auto& s : book.sheets)
        sheetIds.insert(s.sheetId);
    std::set<std::string> relIds;
    // Ids come from the relationships as first parsed, so the id of a removed calcChain
    // relationship is not reused either.
    for (pugi::xml_node r = rels.document_element().first_child(); r; r = r.next_sibling())
        relIds.insert(r.attribute("Id").value());
    unsigned nextSheetId = 1;
    unsigned nextRel = 1;
    // Each lambda reserves and returns the smallest unused value from where it last stopped.
    // Existing sheetIds {1, 2, 4} give 3 to the first added sheet and 5 to the second; with rId1
    // to rId3 taken, the next is rId4.
    auto freeSheetId = [&] {
        while (!sheetIds.insert(nextSheetId).second)
            ++nextSheetId;
        return nextSheetId;
    };
    auto freeRelId = [&] {
        while (!relIds.insert("rId" + std::to_string(nextRel)).second)
            ++nextRel;
        return "rId" + std::to_string(nextRel);
    };
    const std::string dir = DirOf(book.workbookPart);
    std::string sheetElements;
    std::string relElements;
    std::string typeElements;
    const std::string relTag = "<" + Prefix(rels.document_element().name()) + "Relationship ";
    const std::string typeTag = "<" + Prefix(types.document_element().name()) + "Override ";
    for (const AddedSheet& a : added) {
        const std::string id = freeRelId();
        // When the root does not bind the relationships prefix, each new sheet element declares
        // xmlns:r itself, so r:id is always bound.
        sheetElements += sheetTag + "name=\"" + EscapeAttribute(a.plan->name.toStdString()) + "\" sheetId=\""
                         + std::to_string(freeSheetId()) + "\" " + relPrefix.value_or("r") + ":id=\"" + id + "\""
                         + (relPrefix ? "" : std::string(" xmlns:r=\"") + kRelNamespace + "\"") + "/>";
        // The target is made relative to the workbook's folder: "xl/worksheets/sheet3.xml" with
        // the workbook in "xl/" gives "worksheets/sheet3.xml", which ResolveTarget turns back into
        // the part name.
        relElements += relTag + "Id=\"" + id + "\" Type=\"" + kWorksheetRelType + "\" Target=\""
                       + EscapeAttribute(a.part.substr(dir.size())) + "\"/>";
        // PartName in the content types is absolute, hence the leading slash.
        typeElements += typeTag + "PartName=\"/" + EscapeAttribute(a.part) + "\" ContentType=\"" + kWorksheetContentType
                        + "\"/>";
    }
    // Element positions come from the text as it was parsed, so edit each
    // part once, after its removals.
    pugi::xml_document reparsed;
    // The workbook text has had no removal, so positions from its first parse still hold. The
    // relationships and content types are parsed again because removals may have moved their text.
    if (!InsertBeforeEnd(parts.workbook, sheets, sheetElements))
        return why = QStringLiteral("its sheet list cannot be edited"), false;
    if (!reparsed.load_buffer(parts.rels.data(), parts.rels.size())
        || !InsertBeforeEnd(parts.rels, reparsed.document_element(), relElements))
        return why = QStringLiteral("its relationships cannot be edited"), false;
    if (!reparsed.load_buffer(parts.contentTypes.data(), parts.contentTypes.size())
        || !InsertBeforeEnd(parts.contentTypes, reparsed.document_element(), typeElements))
        return why = QStringLiteral("its content types cannot be edited"), false;
    // All three parts are marked changed, so the copy loop writes the edited text in place of the
    // originals.
    parts.workbookChanged = parts.relsChanged = parts.contentTypesChanged = true;
    return true;
}

// The first free part name "<dir>worksheets/sheetN.xml".
std::string FreeSheetPart(const std::vector<std::string>& entries, const std::string& dir,
                          const std::vector<AddedSheet>& taken)
{
    // Example: with sheet1.xml and Sheet2.xml already under "xl/worksheets/", the target gets
    // sheet3.xml and the backup sheet4.xml, because parts already taken count too.
    for (unsigned n = 1;; ++n) {
        const std::string part = dir + "worksheets/sheet" + std::to_string(n) + ".xml";
        bool used = false;
        for (const auto& e : entries)
            used = used || SamePart(e, part);
        for (const auto& t : taken)
            used = used || SamePart(t.part, part);
        if (!used)
            return part;
    }
}

} // namespace

bool ReadZipEntry(unzFile zip, const std::string& name, std::string& out, std::size_t maxBytes)
{
    // out starts empty but may hold part of the entry when the read fails.
    out.clear();
    if (unzLocateFile(zip, name.c_str(), 2) != UNZ_OK || unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    char buf[65536];
    bool ok = true;
    for (;;) {
        const int n = unzReadCurrentFile(zip, buf, sizeof buf);
        // A part larger than maxBytes fails instead of being cut, so a caller never parses a
        // truncated part.
        if (n < 0 || out.size() + static_cast<std::size_t>(n) > maxBytes) {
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

bool EndsWith(const std::string& s, const char* tail)
{
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool XmlIsNamed(const pugi::xml_node& node, const char* local)
{
    // Only elements match, by local name, so a prefixed "x:sheet" matches "sheet".
    return node.type() == pugi::node_element && std::strcmp(LocalName(node.name()), local) == 0;
}

pugi::xml_node XmlChild(const pugi::xml_node& node, const char* local)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (XmlIsNamed(c, local))
            return c;
    return {};
}

bool ReadBookLayout(unzFile zip, XlsxBookLayout& out, QString& error)
{
    out = XlsxBookLayout{};
    std::string xml;
    // The workbook is at xl/workbook.xml unless the root relationships name another officeDocument
    // part. When several do, the last one is used.
    out.workbookPart = "xl/workbook.xml";
    if (ReadZipEntry(zip, "_rels/.rels", xml, kMaxXmlPartBytes))
        for (const auto& r : ParseRelationships(xml, ""))
            if (EndsWith(r.type, "/officeDocument"))
                out.workbookPart = r.target;
    if (!ReadZipEntry(zip, out.workbookPart, xml, kMaxXmlPartBytes)) {
        error = QStringLiteral("no workbook part");
        return false;
    }
    pugi::xml_document workbook;
    if (!workbook.load_buffer(xml.data(), xml.size())) {
        error = QStringLiteral("workbook part is not well-formed");
        return false;
    }
    const pugi::xml_node root = workbook.document_element();
    if (pugi::xml_node pr = XmlChild(root, "workbookPr")) {
        const std::string v = pr.attribute("date1904").value();
        // date1904 is set only by "1" or "true". A missing workbookPr or attribute leaves the
        // default.
        out.date1904 = v == "1" || v == "true";
    }

    const std::string dir = DirOf(out.workbookPart);
    // The workbook's relationships sit in a _rels folder beside it, so "xl/workbook.xml" gives
    // "xl/_rels/workbook.xml.rels". Without them, no sheet gets a part.
    out.workbookRelsPart = dir + "_rels/" + out.workbookPart.substr(dir.size()) + ".rels";
    if (ReadZipEntry(zip, out.workbookRelsPart, xml, kMaxXmlPartBytes))
        out.rels = ParseRelationships(xml, dir);
    // A workbook without a sheet list yields no sheets, since XmlChild then returns a null node,
    // which has no children.
    for (pugi::xml_node s = XmlChild(root, "sheets").first_child(); s; s = s.next_sibling()) {
        if (!XmlIsNamed(s, "sheet"))
            continue;
        XlsxBookLayout::Sheet sheet;
        sheet.name = s.attribute("name").value();
        sheet.sheetId = s.attribute("sheetId").as_uint();
        // The relationship id is found by local name, whatever prefix is bound to it. A sheet
        // whose id matches no relationship keeps an empty part, and one whose relationship is not
        // a worksheet is marked as such.
        const std::string id = Attr(s, "id").value();
        for (const auto& r : out.rels) {
            if (r.id == id) {
                sheet.part = r.target;
                sheet.worksheet = EndsWith(r.type, "/worksheet");
                break;
            }
        }
        out.sheets.push_back(std::move(sheet));
    }
    return true;
}

int FindBookSheet(const XlsxBookLayout& book, const QString& name)
{
    // Names compare case-insensitively, and the first match is returned; the result is −1 when
    // nothing matches.
    for (std::size_t i = 0; i < book.sheets.size(); ++i)
        if (QString::fromStdString(book.sheets[i].name).compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

XlsxWriteResult WriteWorkbookWithSheet(const QString& base, const QString& out, const XlsxSheetPlan& target,
                                       const XlsxSheetPlan* backup, QString& error, int& errorNumber)
{
    errorNumber = 0;
    // cannot always replaces error, while failed and inTemporary keep the first error and the
    // errno that came with it.
    auto cannot = [&error](const QString& why) {
        error = why;
        return XlsxWriteResult::CannotEdit;
    };
    // Taken before the objects on the way out close their files.
    errno = 0;
    auto failed = [&error, &errorNumber](const QString& why) {
        if (error.isEmpty()) {
            error = why;
            errorNumber = errno;
        }
        return XlsxWriteResult::Failed;
    };

    // What the workbook holds now.
    Unzip old;
    XlsxBookLayout book;
    std::vector<std::string> entries;
    // Defaults for a new workbook: the target is not in it yet, and it will be the selected sheet.
    int targetIndex = -1;
    bool targetSelected = true;
    std::string calcChain;
    if (!base.isEmpty()) {
        old.reset(unzOpen64(QFile::encodeName(base).constData()));
        if (!old)
            return cannot(QStringLiteral("it is not a zip package"));
        QString why;
        if (!ReadBookLayout(old.get(), book, why))
            return cannot(why);
        // Every entry is listed first, so a damaged entry list or an encrypted entry refuses the
        // edit before the output is created.
        for (int r = unzGoToFirstFile(old.get()); r == UNZ_OK; r = unzGoToNextFile(old.get())) {
            std::string name;
            unz_file_info64 info{};
            if (!CurrentEntry(old.get(), name, info))
                return cannot(QStringLiteral("its entry list is damaged"));
            // Bit 0 of the general-purpose flag marks an encrypted entry.
            if (info.flag & 1)
                return cannot(QStringLiteral("it has encrypted entries"));
            entries.push_back(name);
        }
        targetIndex = FindBookSheet(book, target.name);
        if (targetIndex >= 0) {
            const auto& sheet = book.sheets[static_cast<std::size_t>(targetIndex)];
            unz_file_info64 info{};
            if (!sheet.worksheet)
                return cannot(QStringLiteral("a chart or dialog sheet is named \"%1\"").arg(target.name));
            if (sheet.part.empty() || !LocateEntry(old.get(), sheet.part, info))
                return cannot(QStringLiteral("the part of the sheet \"%1\" is missing").arg(target.name));
            // Whether the replaced sheet was the selected tab decides the skeleton's sheet order
            // below, so the rewritten sheet keeps that state.
            targetSelected = SheetIsSelected(old.get(), sheet.part);
            // A calculation chain is dropped only when an existing sheet is replaced.
            for (const auto& r : book.rels)
                if (EndsWith(r.type, "/calcChain"))
                    calcChain = r.target;
        } else {
            // An added sheet is not selected, so the workbook's selection stays where it was.
            targetSelected = false;
        }
        if (backup && FindBookSheet(book, backup->name) >= 0)
            backup = nullptr; // the first backup is kept
    }

    // libxlsxwriter writes every part of a new workbook, and the frame of
    // each sheet written here, all of it in the temporary folder: a failure
    // there is the temporary folder's, not the file's.
    auto inTemporary = [&error, &errorNumber](const QString& why) {
        if (error.isEmpty()) {
            error = why;
            errorNumber = errno;
        }
        return XlsxWriteResult::TemporaryFailed;
    };
    // The temporary file only reserves a unique name. It is closed at once so libxlsxwriter can
    // write it, and it is removed when skeletonFile goes out of scope.
    QTemporaryFile skeletonFile(QDir::tempPath() + QStringLiteral("/.hxmwd-sheet-book-XXXXXX"));
    errno = 0;
    if (!skeletonFile.open())
        return inTemporary(QStringLiteral("cannot create a temporary file"));
    skeletonFile.close();
    {
        XlsxBookWriter skeleton(skeletonFile.fileName());
        // Example: a target named "_" makes the filler "__", and a backup named "__" then makes it
        // "___".
        QString filler = QStringLiteral("_");
        while (filler.compare(target.name, Qt::CaseInsensitive) == 0
               || (backup && filler.compare(backup->name, Qt::CaseInsensitive) == 0))
            filler += QLatin1Char('_');
        // The first sheet of libxlsxwriter's workbook is the selected one.
        if (!targetSelected && !skeleton.AddSheet(filler))
            return inTemporary(skeleton.ErrorText());
        // Only the target's and backup's frames are taken from the skeleton. The filler exists so
        // that neither of them is first when the target must not be selected.
        if (!AddSkeletonSheet(skeleton, target) || (backup && !AddSkeletonSheet(skeleton, *backup))
            || !skeleton.Close())
            return inTemporary(skeleton.ErrorText());
    }
    Unzip fresh(unzOpen64(QFile::encodeName(skeletonFile.fileName()).constData()));
    XlsxBookLayout freshBook;
    QString why;
    if (!fresh || !ReadBookLayout(fresh.get(), freshBook, why))
        return inTemporary(QStringLiteral("cannot read the new workbook back"));
    SheetFrame targetFrame;
    SheetFrame backupFrame;
    // A frame is cut for the target, and for the backup when it is still wanted. Each frame keeps
    // the skeleton entry's date and attributes for the part written from it.
    for (SheetFrame* frame : {&targetFrame, backup ? &backupFrame : nullptr}) {
        if (!frame)
            continue;
        const int i = FindBookSheet(freshBook, frame == &targetFrame ? target.name : backup->name);
        std::string xml;
        unz_file_info64 info{};
        if (i < 0 || !LocateEntry(fresh.get(), freshBook.sheets[static_cast<std::size_t>(i)].part, info)
            || !ReadZipEntry(fresh.get(), freshBook.sheets[static_cast<std::size_t>(i)].part, xml, kMaxXmlPartBytes)
            || !CutFrame(xml, *frame))
            return failed(QStringLiteral("cannot read the new workbook back"));
        frame->part = freshBook.sheets[static_cast<std::size_t>(i)].part;
        frame->meta = MetaOf(info);
    }

    // The output package is created only after everything read from the temporary folder has
    // succeeded.
    ZipOut zip(out);
    if (!zip.IsOpen())
        return failed(QStringLiteral("cannot create the file"));

    if (base.isEmpty()) {
        // A new workbook: libxlsxwriter's, with the sheet's rows in it.
        for (int r = unzGoToFirstFile(fresh.get()); r == UNZ_OK; r = unzGoToNextFile(fresh.get())) {
            std::string name;
            unz_file_info64 info{};
            if (!CurrentEntry(fresh.get(), name, info))
                return failed(QStringLiteral("cannot read the new workbook back"));
            const bool ok = SamePart(name, targetFrame.part)
                                ? WriteSheet(zip, name, MetaOf(info), targetFrame, target)
                                : zip.CopyRaw(fresh.get(), name, info);
            if (!ok)
                return failed(QStringLiteral("write failed"));
        }
        return zip.Close() ? XlsxWriteResult::Written : failed(QStringLiteral("write failed"));
    }

    std::vector<AddedSheet> added;
    const std::string dir = DirOf(book.workbookPart);
    // The sheets to add are the target when no sheet has its name and the backup when it is still
    // wanted. Each gets a free part name in the workbook's folder.
    if (targetIndex < 0)
        added.push_back({&target, FreeSheetPart(entries, dir, added), &targetFrame});
    if (backup)
        added.push_back({backup, FreeSheetPart(entries, dir, added), &backupFrame});
    EditedParts parts;
    // The three parts are read and edited only when a sheet is added or a calculation chain is
    // dropped; otherwise they are copied unchanged.
    if (!added.empty() || !calcChain.empty()) {
        if (!ReadZipEntry(old.get(), book.workbookPart, parts.workbook, kMaxXmlPartBytes)
            || !ReadZipEntry(old.get(), kContentTypesPart, parts.contentTypes, kMaxXmlPartBytes)
            || !ReadZipEntry(old.get(), book.workbookRelsPart, parts.rels, kMaxXmlPartBytes))
            return cannot(QStringLiteral("its workbook, relationships or content types are missing"));
        pugi::xml_document check;
        // Added elements are written in the transitional namespace, so a workbook whose root uses
        // another namespace is refused.
        if (!check.load_buffer(parts.workbook.data(), parts.workbook.size())
            || !NamespaceIsTransitional(check.document_element()))
            return cannot(QStringLiteral("its workbook is not in the usual (transitional) format"));
        if (!EditParts(book, added, calcChain, parts, why))
            return cannot(why);
    }

    const std::string targetPart = targetIndex >= 0 ? book.sheets[static_cast<std::size_t>(targetIndex)].part : "";
    // Entries are written in their original order. The target's part is rewritten in its own
    // place, the calculation chain is left out, the edited parts are written from their new text,
    // and everything else is copied raw.
    for (int r = unzGoToFirstFile(old.get()); r == UNZ_OK; r = unzGoToNextFile(old.get())) {
        std::string name;
        unz_file_info64 info{};
        if (!CurrentEntry(old.get(), name, info))
            return failed(QStringLiteral("cannot read the workbook"));
        bool ok = true;
        if (!targetPart.empty() && SamePart(name, targetPart))
            ok = WriteSheet(zip, name, MetaOf(info), targetFrame, target);
        else if (!calcChain.empty() && SamePart(name, calcChain))
            continue;
        else if (SamePart(name, book.workbookPart) && parts.workbookChanged)
            ok = zip.Put(name, MetaOf(info), parts.workbook);
        else if (SamePart(name, book.workbookRelsPart) && parts.relsChanged)
            ok = zip.Put(name, MetaOf(info), parts.rels);
        else if (SamePart(name, kContentTypesPart) && parts.contentTypesChanged)
            ok = zip.Put(name, MetaOf(info), parts.contentTypes);
        else
            ok = zip.CopyRaw(old.get(), name, info);
        if (!ok)
            return failed(QStringLiteral("write failed"));
    }
    // Added sheets come after every copied entry, under their new part names, with the skeleton
    // entries' dates and attributes.
    for (const AddedSheet& a : added)
        if (!WriteSheet(zip, a.part, a.frame->meta, *a.frame, *a.plan))
            return failed(QStringLiteral("write failed"));
    return zip.Close() ? XlsxWriteResult::Written : failed(QStringLiteral("write failed"));
}
