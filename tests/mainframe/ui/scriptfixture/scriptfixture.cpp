// A small main frame that follows the script contract, run by the runner's
// tests as a program: two commands and one that only the command update
// enables, a status pane, three panes (one of them empty, one painted with
// rows), a close that an environment variable refuses, and command 32926 running a dialog modally whose result lands in
// status pane 130.
#include "mainframe/ui/scriptrunner.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The dialog and its controls are found by object name: the class name for the dialog, and the
// numeric ids 1066, 1004, 1001, 1002, 1003, 1 and 2 for its controls.
class CTestDialog : public QDialog {
public:
    explicit CTestDialog(QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("CTestDialog"));
        auto* layout = new QVBoxLayout(this);
        m_edit = Add<QLineEdit>(layout, "1066");
        // Kept disabled so that a script's set on it is refused with "control 1004 of CTestDialog
        // is disabled".
        auto* locked = Add<QLineEdit>(layout, "1004");
        locked->setEnabled(false);
        m_check = Add<QCheckBox>(layout, "1001");
        m_check->setText(QStringLiteral("&Record"));
        m_combo = Add<QComboBox>(layout, "1002");
        m_combo->addItems({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3")});
        m_table = Add<QTableWidget>(layout, "1003");
        // The last cell holds a real tab; the runner's dump shows it escaped as a\tb.
        const char* cells[][2] = {{"Tilt", "3.5"}, {"Azimuth", "120.25"}, {"GTF", "a\tb"}};
        m_table->setRowCount(3);
        m_table->setColumnCount(3);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 2; ++c)
                m_table->setItem(r, c, new QTableWidgetItem(QString::fromUtf8(cells[r][c])));
            // The third column is filled and then hidden, and the runner's dump of this table
            // shows only the two visible columns.
            m_table->setItem(r, 2, new QTableWidgetItem(QStringLiteral("hidden")));
        }
        m_table->setColumnHidden(2, true);
        m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
        auto* ok = Add<QPushButton>(layout, "1");
        ok->setText(QStringLiteral("&OK"));
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        auto* cancel = Add<QPushButton>(layout, "2");
        cancel->setText(QStringLiteral("Cancel"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }

    // Joins the edit text, the check state as 1 or 0, the combo index and the current table row
    // with "|"; after the first runner test's steps it reads "井深 12.5|1|2|1".
    QString Result() const
    {
        return QStringLiteral("%1|%2|%3|%4")
            .arg(m_edit->text())
            .arg(m_check->isChecked() ? 1 : 0)
            .arg(m_combo->currentIndex())
            .arg(m_table->currentRow());
    }

private:
    // Creates a child owned by the dialog, names it with the id the scripts use, and adds it to
    // the layout.
    template <typename W> W* Add(QVBoxLayout* layout, const char* id)
    {
        auto* w = new W(this);
        w->setObjectName(QString::fromLatin1(id));
        layout->addWidget(w);
        return w;
    }

    QLineEdit* m_edit;
    QCheckBox* m_check;
    QComboBox* m_combo;
    QTableWidget* m_table;
};

class RowsPane : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Q_INVOKABLE, so it can be called through the meta-object system; the runner's dump of
    // pane:0,3 prints these two rows after a "#" count line.
    Q_INVOKABLE QStringList DumpRows() const
    {
        return {QStringLiteral("Tilt\t3.5"), QStringLiteral("GTF\t120")};
    }
};

// Its object name, CMainFrame, is the name the scripts use for the main window, and each command
// is a QAction found by its id.
class TestFrame : public QMainWindow {
    Q_OBJECT
public:
    TestFrame()
    {
        setObjectName(QStringLiteral("CMainFrame"));
        // exec() blocks in the dialog's own event loop until OK or Cancel, and the runner's steps
        // keep running inside it; only an accepted dialog writes its result to status label 130.
        connect(AddCommand(32926, "&Gamma mode"), &QAction::triggered, this, [this] {
            CTestDialog dialog(this);
            if (dialog.exec() == QDialog::Accepted)
                m_status->setText(dialog.Result());
        });
        // Disabled, so "command 32927" is refused as disabled.
        AddCommand(32927, "Dial mode")->setEnabled(false);
        // Stands in for a device that answers a while after the command.
        connect(AddCommand(32928, "Answer later"), &QAction::triggered, this, [this] {
            // Answers 300 ms after the command, so only a waitdump with a long enough timeout sees
            // the new text.
            QTimer::singleShot(300, this, [this] { m_status->setText(QStringLiteral("已连接")); });
        });
        m_connect = AddCommand(32862, "Connect");
        // Disabled and unchecked until UpdateCommandUI runs; the runner's first dump already shows
        // Connect as enabled and checked.
        m_connect->setEnabled(false);
        m_connect->setCheckable(true);

        m_status = new QLabel(QStringLiteral("未连接"), this);
        // The status label is found as control 130 of CMainFrame.
        m_status->setObjectName(QStringLiteral("130"));
        statusBar()->addPermanentWidget(m_status);

        auto* client = new QWidget(this);
        // The fixed 480 by 200 size is the least size the frame screenshot test expects.
        client->setFixedSize(480, 200);
        auto* empty = new QWidget(client);
        empty->setObjectName(QStringLiteral("pane:0,0"));
        // Zero width, so a screenshot of this pane is refused as "0 x 100".
        empty->setGeometry(0, 0, 0, 100);
        auto* picture = new QLabel(QStringLiteral("dial"), client);
        picture->setObjectName(QStringLiteral("pane:0,2"));
        // The pane screenshot test expects this exact 240 by 160 size.
        picture->setGeometry(0, 0, 240, 160);
        auto* rows = new RowsPane(client);
        rows->setObjectName(QStringLiteral("pane:0,3"));
        rows->setGeometry(240, 0, 240, 160);
        setCentralWidget(client);
    }

protected:
    // Stands in for a closing question answered no.
    void closeEvent(QCloseEvent* event) override
    {
        // With the variable set, the close is ignored, so a script's quit is refused and the steps
        // after it still run.
        if (qEnvironmentVariableIsSet("FIXTURE_REFUSE_CLOSE"))
            event->ignore();
        else
            QMainWindow::closeEvent(event);
    }

public slots:
    // Commands whose rule holds only once the update ran.
    void UpdateCommandUI()
    {
        // Both states change only here, so commands read without this update would show Connect as
        // disabled and unchecked.
        m_connect->setEnabled(true);
        m_connect->setChecked(true);
    }

private:
    // Each command gets its id both as object name and as data; adding the action to the window
    // keeps it there without placing it on any menu or toolbar.
    QAction* AddCommand(int id, const char* text)
    {
        auto* action = new QAction(QString::fromLatin1(text), this);
        action->setObjectName(QString::number(id));
        action->setData(id);
        addAction(action);
        return action;
    }

    QLabel* m_status;
    QAction* m_connect;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestFrame frame;
    frame.show();
    // Started after show(), with the full argument list, so the runner can read --script,
    // --command and --screenshot.
    StartUiScripts(&frame, QCoreApplication::arguments());
    // The program's exit status, 0 or the 3 of a refused step, comes out of the event loop.
    return app.exec();
}

#include "scriptfixture.moc"
