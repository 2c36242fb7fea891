#pragma once
// The English words of the libraries the stores use (SQLite, the workbook reader)
// in the engineer's words, in both languages, so that no library's English stands
// inside a Chinese sentence. One table, as WriteErrorText is for the errnos.
#include "base/bilingualtext.h"

#include <QString>
#include <optional>

// The words of a library's own text: a sentence of the table, with the file part or
// reason it names where it names one ("part %1 is damaged"). Nothing for a text the
// table does not hold.
std::optional<BilingualText> LibraryWordsOf(const QString& text);
// The same, a text the table does not hold shown as it stands in both languages.
BilingualText LibraryWords(const QString& text);

// Why SQLite refused, by its primary result code and, where it told one, the errno
// behind it: the errno's words (WriteErrorText: the disk is full, an I/O error) first,
// then the code's; nothing for a code without words of its own.
std::optional<BilingualText> SqliteResultWords(int primaryCode, int error);
// Whether SQLite's primary result code means another connection holds the database.
bool IsSqliteBusy(int primaryCode);
