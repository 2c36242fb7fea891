#pragma once
// The parts of an .xlsx package (an OOXML zip) that say where the workbook and
// its sheets are, and the writer that replaces one sheet of a workbook while
// copying every other entry of the package as it is.
#include "store/xlsxsheetwriter.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef void* unzFile;
namespace pugi {
class xml_node;
}

// Parts parsed whole (workbook, relationships, content types, styles) stop
// here; a larger one is a broken or hostile package.
constexpr std::size_t kMaxXmlPartBytes = 32u * 1024u * 1024u;

// Reads one zip entry whole; false when it is missing, damaged or larger than maxBytes.
bool ReadZipEntry(unzFile zip, const std::string& name, std::string& out, std::size_t maxBytes);

bool EndsWith(const std::string& s, const char* tail);
bool XmlIsNamed(const pugi::xml_node& node, const char* local);
pugi::xml_node XmlChild(const pugi::xml_node& node, const char* local);

struct XlsxRelationship {
    std::string id;
    std::string type;
    std::string target; // part name, resolved against the owner's folder
};

// Where the workbook of a package and its sheets are.
struct XlsxBookLayout {
    std::string workbookPart;     // "xl/workbook.xml"
    std::string workbookRelsPart; // "xl/_rels/workbook.xml.rels"
    std::vector<XlsxRelationship> rels;
    struct Sheet {
        std::string name;        // UTF-8
        std::string part;        // empty when its relationship is missing
        unsigned sheetId = 0;
        bool worksheet = false;  // false for chart and dialog sheets
    };
    std::vector<Sheet> sheets;   // every sheet of the workbook, in order
    bool date1904 = false;
};

bool ReadBookLayout(unzFile zip, XlsxBookLayout& out, QString& error);

// Index of the sheet of that name, compared as spreadsheet programs compare
// sheet names (case-insensitively); -1 when there is none.
int FindBookSheet(const XlsxBookLayout& book, const QString& name);

// One sheet to write: its name, where its cells lie and a call that writes its
// rows, in order, to the writer it is given.
struct XlsxSheetPlan {
    QString name;
    SheetExtent extent;
    std::uint64_t xmlBytes = 0; // at most this much XML (picks 64-bit zip records)
    std::function<bool(XlsxRowWriter&)> rows;
};

enum class XlsxWriteResult {
    Written,
    CannotEdit, // the workbook cannot take the sheet without losing something: nothing written
    Failed,     // the new file could not be written
    TemporaryFailed, // the temporary folder could not hold the new workbook's parts: nothing written
};

// Writes the package `out`: the workbook `base` (none: a new workbook) with
// the sheet `target` replaced, or added after the others, and `backup` added
// unless the workbook has a sheet of its name. Every other entry of `base` is
// copied as it is; only the workbook, its relationships and the content types
// change when a sheet is added, and the calculation chain (a cache of formula
// cells) is left out when a sheet is replaced, since it may name cells the
// sheet no longer has.
// `error` is the writers' own words (English); `errorNumber` the errno a failed
// write left, 0 when none did.
XlsxWriteResult WriteWorkbookWithSheet(const QString& base, const QString& out, const XlsxSheetPlan& target,
                                       const XlsxSheetPlan* backup, QString& error, int& errorNumber);
