#pragma once
// The two depth entries of the history viewer's multi-point set: CCESHEN
// (dialog 212) for one point, AutoJS (dialog 216) for a trip out of the hole
// from a start depth and a segment length. OK refuses a bad entry with its
// message and keeps the dialog open; Cancel closes without effect.
#include "probe/ui/servicedialog.h"

#include <optional>

class QLineEdit;

class CCESHEN : public ServiceDialog {
    Q_OBJECT
public:
    explicit CCESHEN(CKoraApp& app, QWidget* parent = nullptr);
    // The measured depth entered; valid after OK.
    double m_fDepth = 0.0;
    QLineEdit* m_edit = nullptr; // 1128

    void OnOK();
    // The entry talks to no device.
    qintptr OnKoraMessage(unsigned, quintptr, qintptr) override { return 0; }
};

class AutoJS : public ServiceDialog {
    Q_OBJECT
public:
    explicit AutoJS(CKoraApp& app, QWidget* parent = nullptr);
    double m_fStartDepth = 2000.0;
    double m_fSegment = 30.0;
    QLineEdit* m_editStart = nullptr;   // 1128
    QLineEdit* m_editSegment = nullptr; // 1129

    void OnOK();
    // The entry talks to no device.
    qintptr OnKoraMessage(unsigned, quintptr, qintptr) override { return 0; }
};
