#pragma once
// The orientation dial pane: the latest toolfaces, inclination, azimuth and
// pump pressure, from real-time surveys and decoded values, drawn by the dial
// painter into its canvas at every paint, so that the texts read from the
// settings follow a stored setting or another job. A message asks for a paint
// at most every kRepaintMs: the pressure blocks come far faster than an eye
// follows, and a dial drawn for each of them would hold up the link's answers.
#include "base/ui/koraview.h"
#include "mainframe/showviewlogic.h"
#include "mainframe/ui/dialdraw.h"

#include <QTimer>
#include <memory>

class CShowView : public KoraView {
    Q_OBJECT
public:
    Q_INVOKABLE explicit CShowView(QWidget* parent = nullptr);
    // The values go back to the application, for the next dial view.
    ~CShowView() override;

    // WM_SURVEY_RECORD, WM_DECODED_VALUE and WM_RESET_DISPLAYS.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    // For the script's dump: the panel texts as a paint now draws them, one a row.
    Q_INVOKABLE QStringList DumpRows();

    static constexpr int kRepaintMs = 100;

    ShowViewLogic m_logic;
    std::unique_ptr<DialDraw> m_dial;

protected:
    void OnModelSet() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Draw();

    QTimer m_repaint; // a message's paint, pending
};
