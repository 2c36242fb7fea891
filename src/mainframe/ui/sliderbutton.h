#pragma once
// A toolbar button that carries a live slider instead of an image: the replay
// position (command 135). Every toolbar that shows the action gets its own
// slider widget; all buttons of one command id show the same value, so a
// value the frame sets on its own button object reaches the toolbar's slider.
// An engineer's move sends the command once per position change while the
// left button is held and once more on release, through the Command signal.
// UI thread only.
#include <QSlider>
#include <QWidgetAction>
#include <cstdint>

class ByteReader;
class ByteWriter;
class CBCGPSliderButton;

// The slider widget inside a slider button; reports the engineer's moves to it.
class CBCGPSliderCtrl : public QSlider {
    Q_OBJECT
public:
    CBCGPSliderCtrl(CBCGPSliderButton* button, QWidget* parent);

    CBCGPSliderButton* m_pButton; // owns this widget through the toolbar

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class CBCGPSliderButton : public QWidgetAction {
    Q_OBJECT
public:
    // Style bits kept in m_dwStyle, with the platform's values so that saved
    // button states read the same.
    static constexpr std::uint32_t kStyleChild = 0x40000000u;
    static constexpr std::uint32_t kStyleVisible = 0x10000000u;
    static constexpr std::uint32_t kStyleNoTicks = 0x0010u;
    static constexpr std::uint32_t kStyleVert = 0x0002u;
    static constexpr std::uint32_t kStyleAlways = kStyleChild | kStyleVisible | kStyleNoTicks;
    static constexpr int kDefaultWidth = 150;
    static constexpr int kThickness = 25; // pixels across the slider

    // For creation before the state is read back: no command, width 150.
    explicit CBCGPSliderButton(QObject* parent = nullptr);
    // Width 0 means 150; style gets kStyleAlways added. The frame uses (135, 0, 0).
    CBCGPSliderButton(unsigned id, std::uint32_t style, int width, QObject* parent = nullptr);
    ~CBCGPSliderButton() override;

    unsigned CommandId() const { return m_nID; }

    // Stores the range and applies it to the sliders of every button of this id.
    void SetRange(int min, int max);
    // Stores the value and moves the sliders of every button of this id; with
    // notify, and a slider of its own, sends the command once.
    void SetValue(int value, bool notify);
    // Position of the first slider shown for the id, -1 when none is shown.
    static int GetPos(unsigned id);

    // Command id, style, width, range and value of the other button.
    void CopyFrom(const CBCGPSliderButton& other);
    // Width, style, minimum, maximum and value, 4 little-endian bytes each.
    void Serialize(ByteWriter& ar) const;
    // Reads what the writer wrote, then applies range and value without the
    // command; false (nothing changed) when the bytes are short.
    bool Serialize(ByteReader& ar);

    int m_iWidth = kDefaultWidth;
    std::uint32_t m_dwStyle = kStyleAlways;
    int m_nMin = 0;
    int m_nMax = 0;
    int m_nValue = 0;

signals:
    void Command(unsigned id);

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    // Size and direction of one slider for its bar's orientation.
    void Fit(CBCGPSliderCtrl* slider, Qt::Orientation orientation);
    // This button's own sliders only.
    void ApplyRange();
    void ApplyValue();

    unsigned m_nID = 0;
};
