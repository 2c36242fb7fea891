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

// A workbook of one sheet written by openpyxl, rows of text cells split on tabs.
inline bool Write(const QString& path, const QString& sheet, const QStringList& rows)
{
    QStringList args{QStringLiteral("-c"),
                     QStringLiteral("import sys, openpyxl\n"
                                    "wb = openpyxl.Workbook()\n"
                                    "ws = wb.active\n"
                                    "ws.title = sys.argv[2]\n"
                                    "for line in sys.argv[3:]:\n"
                                    "    ws.append(line.split('\\t'))\n"
                                    "wb.save(sys.argv[1])\n"),
                     path, sheet};
    args += rows;
    const auto r = testsupport::runProgram(QStringLiteral("/usr/bin/python3"), args,
                                           {QStringLiteral("PYTHONIOENCODING=utf-8")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.exitCode == 0;
}

} // namespace openpyxlsheets
