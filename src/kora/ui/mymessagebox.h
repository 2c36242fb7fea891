#pragma once
// The program's own message box for English texts: a centred text, OK and
// Cancel, no icon. The text and caption are put in place when the box paints.
// A text the template's size cannot hold whole (a path, a long reason) makes
// the box wider, then taller, so that all of it shows.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

class myMessageBox : public QDialog {
    Q_OBJECT
public:
    explicit myMessageBox(QWidget* parent = nullptr);

    // Keeps the text; keeps the caption only when it is not empty.
    void SetMessage(const QString& text, const QString& caption);
    // Runs the box modally: 1 for OK (or Enter), 2 for Cancel, Escape or the close box.
    int DoModal();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ApplyTexts();
    void FitText();

    QLabel* m_label;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QString m_strMessage;
    QString m_strCaption;
};
