#pragma once
// The gamma borehole correction table: by drill-collar size, hole diameter and
// mud weight, the count-to-API coefficient (CPS/API) and the highest rates of
// penetration (ft/h) at 95 % and 67 % confidence. Only the listed combinations
// exist; nothing is interpolated.
#include <QString>
#include <QStringList>
#include <array>

struct BoreholeCell {
    const char* coefficient; // CPS/API, two decimals
    const char* rop95;       // ft/h
    const char* rop67;       // ft/h
};

struct BoreholeRow {
    const char* collar; // outside × inside diameter, in
    const char* hole;   // in
    std::array<BoreholeCell, 3> byMud; // mud "1.0", "1.5", "2.0"
};

extern const std::array<BoreholeRow, 13> kBoreholeTable;

// The eight collar sizes in table order.
QStringList BoreholeCollars();
// The hole diameters of one collar (index into BoreholeCollars()) in table order.
QStringList BoreholeHoles(int collar);
QStringList BoreholeMudWeights();
// The cell of (collar, hole within that collar, mud); nullptr where none exists.
const BoreholeCell* BoreholeCellAt(int collar, int hole, int mud);

// What the look-up dialog shows as its three lists change. A new collar or
// hole shows the mud-1.0 cell while the mud list keeps its choice; only a mud
// change shows the chosen mud.
class BoreholeLookup {
public:
    BoreholeLookup();
    void SelectCollar(int collar);
    void SelectHole(int hole);
    void SelectMud(int mud);

    int Collar() const { return m_collar; }
    int Hole() const { return m_hole; }
    int Mud() const { return m_mud; }
    // The three output texts: coefficient, ROP at 95 %, ROP at 67 %.
    const BoreholeCell& Shown() const { return *m_shown; }

private:
    int m_collar = 0;
    int m_hole = 0;
    int m_mud = 0;
    const BoreholeCell* m_shown = nullptr;
};
