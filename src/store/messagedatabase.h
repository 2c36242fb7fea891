#pragma once
// The message database Message.db, table SXMessage (message): the texts saved for
// the driller's display, in the order they were added. Every statement binds its values.
// A failure carries our text in both languages; the driver's own in DriverError().
#include "store/sqliteconnection.h"
#include "store/storestatus.h"

#include <QString>
#include <QStringList>

class MessageDatabase {
public:
    // Opens the file, creating it with its table when missing.
    StoreStatus Open(const QString& path);
    void Close() { m_conn.Close(); }
    bool IsOpen() const { return m_conn.IsOpen(); }
    const QString& DriverError() const { return m_conn.ErrorText(); }
    // What to say while it is not open: why the file given to Open is of no use, else `missing`.
    BilingualText UnusableText(const BilingualText& missing) const { return m_conn.UnusableText(missing); }

    // Number of saved texts; 0 when not open or on an error.
    int Count() const;
    // Appends every text to out, oldest first.
    StoreStatus Load(QStringList& out) const;
    StoreStatus Add(const QString& text);
    // Deletes the first row holding exactly this text.
    StoreStatus Remove(const QString& text);

private:
    // "Can't find the connected database!", or why the file given to Open is of no use.
    StoreStatus NotConnected() const;

    mutable SqliteConnection m_conn; // keeps the driver's text of a failed read
};
