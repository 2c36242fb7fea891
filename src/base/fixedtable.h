#pragma once
// A table of fixed capacity that lives for the whole run: its storage is
// reserved once when it is built and never grows, so a full table refuses an
// insert instead of moving or overrunning its records. Index access is bounded
// by the records in use. UI thread only.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

template <typename T>
class FixedTable {
public:
    explicit FixedTable(std::size_t capacity) : m_capacity(capacity) { m_items.reserve(capacity); }
    FixedTable(const FixedTable&) = delete;
    FixedTable& operator=(const FixedTable&) = delete;

    std::size_t Capacity() const { return m_capacity; }
    std::size_t Size() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }
    bool Full() const { return m_items.size() >= m_capacity; }
    // Inserts refused for want of room since the last Clear.
    std::size_t RefusedCount() const { return m_refused; }

    // False (and nothing changes) when the table is full.
    bool Append(T item)
    {
        if (Full()) {
            ++m_refused;
            return false;
        }
        m_items.push_back(std::move(item));
        return true;
    }

    // Sets the number of records in use; new ones are default-built.
    // False (and nothing changes) beyond the capacity.
    bool Resize(std::size_t n)
    {
        if (n > m_capacity) {
            ++m_refused;
            return false;
        }
        m_items.resize(n);
        return true;
    }

    // Empties the table; the storage stays.
    void Clear()
    {
        m_items.clear();
        m_refused = 0;
    }

    // Null past the records in use.
    T* At(std::size_t i) { return i < m_items.size() ? &m_items[i] : nullptr; }
    const T* At(std::size_t i) const { return i < m_items.size() ? &m_items[i] : nullptr; }

    // False when i is past the records in use.
    bool Set(std::size_t i, T item)
    {
        if (i >= m_items.size())
            return false;
        m_items[i] = std::move(item);
        return true;
    }

    std::span<T> Items() { return m_items; }
    std::span<const T> Items() const { return m_items; }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::size_t m_capacity;
    std::size_t m_refused = 0;
    std::vector<T> m_items;
};
