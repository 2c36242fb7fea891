#pragma once
// Field layouts of the binary records. A layout lists a record's fields once, in
// disk order, in its Visit function; the encoder, the decoder, the finite-value
// check and the tool's printer all walk that one list, so a field cannot be
// added to one direction only.
//
// A layout is a struct with
//   using Record = ...;
//   static constexpr std::size_t kSize = ...;   // bytes on disk (the fixed part)
//   template <class V, class R> static void Visit(V& v, R& record);  // R: Record or const Record
// and Visit calls, for each field in order:
//   v(name, field)              int32, uint8, float, double or date-time (12 bytes)
//   v.Text(name, text, width)   GBK text NUL-padded to width bytes
//   v.Pad(n)                    n bytes that carry nothing
//   v.Group(name, body)         a nested record; body() visits its fields
//   v.List(name, items, max, elementSize, body)  int32 count, then the items
#include "base/bytecodec.h"
#include "base/datetime.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

// A field's name in its layout; index >= 0 names an element of an array.
struct FieldName {
    FieldName(const char* n, int i = -1) : name(n), index(i) {}
    const char* name;
    int index;
    QString Text() const
    {
        const QString n = QString::fromLatin1(name);
        return index < 0 ? n : QStringLiteral("%1[%2]").arg(n).arg(index);
    }
};

// Keeps the dotted name of the field being visited ("m_seqTables[0].Entries[3]").
class NamedFieldVisitor {
public:
    explicit NamedFieldVisitor(QString prefix = {}) { m_path.push_back(std::move(prefix)); }
    QString NameOf(const FieldName& f) const { return Join(f.Text()); }

protected:
    template <class Body> void Enter(const FieldName& f, Body&& body)
    {
        m_path.push_back(f.Text());
        body();
        m_path.pop_back();
    }

private:
    QString Join(const QString& last) const
    {
        QString s;
        for (const QString& p : m_path)
            if (!p.isEmpty())
                s += p + QLatin1Char('.');
        return s + last;
    }
    QStringList m_path;
};

// Writes the fields to a ByteWriter.
class FieldWriter {
public:
    explicit FieldWriter(ByteWriter& w) : m_w(w) {}
    void operator()(const FieldName&, std::int32_t v) { m_w.i32(v); }
    void operator()(const FieldName&, std::uint8_t v) { m_w.u8(v); }
    void operator()(const FieldName&, float v) { m_w.f32(v); }
    void operator()(const FieldName&, double v) { m_w.f64(v); }
    void operator()(const FieldName&, const KoraDateTime& v) { m_w.dateTime(v); }
    void Text(const FieldName&, const QString& s, std::size_t width) { m_w.fixedText(s, width); }
    void Pad(std::size_t n) { m_w.zeros(n); }
    template <class Body> void Group(const FieldName&, Body&& body) { body(); }
    template <class E, class Body>
    void List(const FieldName&, const std::vector<E>& items, std::size_t, std::size_t, Body&& body)
    {
        m_w.i32(static_cast<std::int32_t>(items.size()));
        for (const E& e : items)
            body(e);
    }

private:
    ByteWriter& m_w;
};

// Reads the fields from a ByteReader. A field the bytes do not hold whole, and
// every field after it, keeps its value: the reader is then incomplete. A list
// count that is negative, above its maximum or beyond the bytes left makes the
// reader broken and leaves the list as it was.
class FieldReader {
public:
    explicit FieldReader(ByteReader& r) : m_r(r) {}
    void operator()(const FieldName&, std::int32_t& v) { Take(sizeof v, [&] { v = m_r.i32(); }); }
    void operator()(const FieldName&, std::uint8_t& v) { Take(sizeof v, [&] { v = m_r.u8(); }); }
    void operator()(const FieldName&, float& v) { Take(sizeof v, [&] { v = m_r.f32(); }); }
    void operator()(const FieldName&, double& v) { Take(sizeof v, [&] { v = m_r.f64(); }); }
    void operator()(const FieldName&, KoraDateTime& v) { Take(12, [&] { v = m_r.dateTime(); }); }
    void Text(const FieldName&, QString& s, std::size_t width) { Take(width, [&] { s = m_r.fixedText(width); }); }
    void Pad(std::size_t n) { Take(n, [&] { m_r.skip(n); }); }
    template <class Body> void Group(const FieldName&, Body&& body) { body(); }
    template <class E, class Body>
    void List(const FieldName&, std::vector<E>& items, std::size_t maxItems, std::size_t elementSize, Body&& body)
    {
        std::int32_t n = 0;
        (*this)("count", n);
        if (!m_complete)
            return;
        if (n < 0 || static_cast<std::size_t>(n) > maxItems
            || static_cast<std::size_t>(n) > m_r.remaining() / elementSize) {
            m_broken = true;
            m_complete = false;
            return;
        }
        std::vector<E> read(static_cast<std::size_t>(n));
        for (E& e : read)
            body(e);
        if (m_complete)
            items = std::move(read);
    }

    // Every field was read.
    bool Complete() const { return m_complete; }
    // A list count was out of range.
    bool Broken() const { return m_broken; }

private:
    template <class F> void Take(std::size_t n, F&& read)
    {
        if (!m_complete || m_r.remaining() < n) {
            m_complete = false;
            return;
        }
        read();
    }
    ByteReader& m_r;
    bool m_complete = true;
    bool m_broken = false;
};

// Finds the first float or double that is NaN or infinite.
class NonFiniteFinder : public NamedFieldVisitor {
public:
    template <class T> void operator()(const FieldName& f, const T& v)
    {
        if constexpr (std::is_floating_point_v<T>)
            Note(f, std::isfinite(v));
        else if constexpr (std::is_same_v<T, KoraDateTime>)
            Note(f, std::isfinite(v.m_dt));
    }
    void Text(const FieldName&, const QString&, std::size_t) {}
    void Pad(std::size_t) {}
    template <class Body> void Group(const FieldName& f, Body&& body) { Enter(f, body); }
    template <class E, class Body>
    void List(const FieldName& f, const std::vector<E>& items, std::size_t, std::size_t, Body&& body)
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            Enter(FieldName(f.name, static_cast<int>(i)), [&] { body(items[i]); });
    }
    const std::optional<QString>& Found() const { return m_found; }

private:
    void Note(const FieldName& f, bool finite)
    {
        if (!finite && !m_found)
            m_found = NameOf(f);
    }
    std::optional<QString> m_found;
};

template <class L> std::vector<std::uint8_t> EncodeFields(const typename L::Record& record)
{
    ByteWriter w(L::kSize);
    FieldWriter f(w);
    L::Visit(f, record);
    return w.take();
}

// Reads the layout's fields into `record` as far as the bytes hold them.
template <class L> FieldReader DecodeFields(ByteReader& r, typename L::Record& record)
{
    FieldReader f(r);
    L::Visit(f, record);
    return f;
}

// The name of the first float or double of the record that is not finite.
template <class L> std::optional<QString> FirstNonFinite(const typename L::Record& record)
{
    NonFiniteFinder f;
    L::Visit(f, record);
    return f.Found();
}
