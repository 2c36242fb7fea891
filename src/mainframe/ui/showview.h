#pragma once
// The orientation dial pane: the latest toolfaces, inclination, azimuth and
// pump pressure, from real-time surveys and decoded values, drawn by the dial
// painter into its canvas and shown in its square at every paint.
#include "base/ui/koraview.h"
#include "mainframe/showviewlogic.h"
#include "mainframe/ui/dialdraw.h"

#include <memory>

class CShowView : public KoraView {
    Q_OBJECT
public:
    Q_INVOKABLE explicit CShowView(QWidget* parent = nullptr);
    // The values go back to the application, for the next dial view.
    ~CShowView() override;

    // WM_SURVEY_RECORD, WM_DECODED_VALUE and WM_RESET_DISPLAYS.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    ShowViewLogic m_logic;
    std::unique_ptr<DialDraw> m_dial;

protected:
    void OnModelSet() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Draw();
};
