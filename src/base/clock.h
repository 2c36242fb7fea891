#pragma once
// Source of the current time, so that tests can fix it.
#include <QDateTime>

class IClock {
public:
    virtual ~IClock() = default;
    virtual QDateTime Now() const = 0;
};

class SystemClock final : public IClock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until told otherwise.
class FixedClock final : public IClock {
public:
    explicit FixedClock(QDateTime t) : m_now(std::move(t)) {}
    QDateTime Now() const override { return m_now; }
    void Set(const QDateTime& t) { m_now = t; }
    void AdvanceSecs(qint64 s) { m_now = m_now.addSecs(s); }

private:
    QDateTime m_now;
};
