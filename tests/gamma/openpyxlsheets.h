#pragma once
// Workbooks read and written by openpyxl, the reader the engineers' files meet elsewhere.
#include "testsupport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace openpyxlsheets {

// Every sheet of a workbook as openpyxl reads it: "SHEET<TAB>name", then one line per row.
inline QStringList Read(const QString& path)
{
    const auto r = testsupport::runProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, openpyxl\n"
                        "wb = openpyxl.load_workbook(sys.argv[1])\n"
                        "for ws in wb.worksheets:\n"
                        "    print('SHEET\\t' + ws.title)\n"
                        "    for row in ws.iter_rows(values_only=True):\n"
                        "        print('\\t'.join('' if v is None else str(v) for v in row))\n"),
         path},
        {QStringLiteral("PYTHONIOENCODING=utf-8")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A workbook of one sheet written by openpyxl, rows of cells split on tabs: text
// cells, but where a cell is marked "{time}HH:MM" a time cell, "{bool}TRUE" or
// "{bool}FALSE" a boolean one, "{empty}" no cell at all.
inline bool WriteTyped(const QString& path, const QString& sheet, const QStringList& rows)
{
    QStringList args{QStringLiteral("-c"),
                     QStringLiteral("import sys, datetime, openpyxl\n"
                                    "def cell(c):\n"
                                    "    if c.startswith('{time}'):\n"
                                    "        h, m = c[6:].split(':')\n"
                                    "        return datetime.time(int(h), int(m))\n"
                                    "    if c.startswith('{bool}'):\n"
                                    "        return c[6:] == 'TRUE'\n"
                                    "    if c == '{empty}':\n"
                                    "        return None\n"
                                    "    return c\n"
                                    "wb = openpyxl.Workbook()\n"
                                    "ws = wb.active\n"
                                    "ws.title = sys.argv[2]\n"
                                    "for line in sys.argv[3:]:\n"
                                    "    ws.append([cell(c) for c in line.split('\\t')])\n"
                                    "wb.save(sys.argv[1])\n"),
                     path, sheet};
    args += rows;
    const auto r = testsupport::runProgram(QStringLiteral("/usr/bin/python3"), args,
                                           {QStringLiteral("PYTHONIOENCODING=utf-8")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.exitCode == 0;
}

// Rows of text cells only.
inline bool Write(const QString& path, const QString& sheet, const QStringList& rows)
{
    return WriteTyped(path, sheet, rows);
}

} // namespace openpyxlsheets
