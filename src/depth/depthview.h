#pragma once
// What the depth engine shows on the depth panel (dialog 225): the texts of its
// readouts and edits, the enabling of the buttons a drilling state locks, and
// the gauge's repaint. The panel implements it; without a panel the engine
// keeps the texts in DepthReadouts, which also lets tests and the tool read them.
#include "base/bilingualtext.h"

#include <QString>
#include <initializer_list>
#include <map>

namespace DepthControl {
// Readouts, all "%.3f" but the count ("%.0f") and the mode text.
constexpr int kCount = 1200;
constexpr int kHookLoad = 1195;
constexpr int kWeightOnBit = 1199;
constexpr int kBlockHeight = 1197;
constexpr int kKellyIn = 1206;
constexpr int kBitToBottom = 1208;
constexpr int kBitDepth = 1209;
constexpr int kHoleDepth = 1210;
constexpr int kJointLength = 1207;
constexpr int kRefHookLoad = 1198;
// Edits: the mode, the remaining length (read back by the correction), the joint length.
constexpr int kMode = 1128;
constexpr int kRemaining = 1134;
constexpr int kJointLengthEdit = 1132;
// The entries as a refusal of what was typed names them: the rows' captions, and
// the remaining length that 校正 reads from the hole-depth edit.
inline const BilingualText kRefHookLoadField{QStringLiteral("总钩载"), QStringLiteral("Total hook")};
inline const BilingualText kBlockHeightField{QStringLiteral("游车高"), QStringLiteral("Block height")};
inline const BilingualText kJointLengthField{QStringLiteral("单根长度"), QStringLiteral("Single length")};
inline const BilingualText kBitDepthField{QStringLiteral("钻头深"), QStringLiteral("Bit depth")};
inline const BilingualText kHoleDepthField{QStringLiteral("井眼深"), QStringLiteral("Hole depth")};
inline const BilingualText kRemainingField{QStringLiteral("剩余长度"), QStringLiteral("Remaining length")};
// Buttons disabled while drilling, enabled when not.
constexpr int kLockedWhileDrilling[] = {1078, 1071, 1068, 1069, 1080, 1077};
} // namespace DepthControl

class IDepthView {
public:
    virtual ~IDepthView() = default;
    virtual void SetControlText(int id, const QString& text) = 0;
    virtual QString ControlText(int id) const = 0;
    // The buttons of DepthControl::kLockedWhileDrilling.
    virtual void EnableDrillingLocked(bool enable) = 0;
    // The hook-load gauge is drawn anew.
    virtual void Repaint() = 0;
    // Whether reading of the depth unit runs (started by 1070).
    virtual bool ReadingRuns() const = 0;
};

class DepthReadouts final : public IDepthView {
public:
    void SetControlText(int id, const QString& text) override { m_texts[id] = text; }
    QString ControlText(int id) const override
    {
        const auto it = m_texts.find(id);
        return it == m_texts.end() ? QString() : it->second;
    }
    void EnableDrillingLocked(bool enable) override { m_lockedEnabled = enable ? 1 : 0; }
    void Repaint() override { ++m_repaints; }
    // Without a panel the readings come to the engine straight (the tool, tests).
    bool ReadingRuns() const override { return true; }

    int LockedEnabled() const { return m_lockedEnabled; } // -1 never set
    int Repaints() const { return m_repaints; }

private:
    std::map<int, QString> m_texts;
    int m_lockedEnabled = -1;
    int m_repaints = 0;
};
