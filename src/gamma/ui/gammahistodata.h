#pragma once
// The gamma history manager window (dialog 223): the record grid over the gamma
// history table, the progress bar, the status text and the buttons. The logic is
// CGammaHistManager's; this window shows it, sends the link requests with itself
// as receiver and passes the link's answers on. The window object is made once
// and hidden when closed, so the manager's members keep their values.
#include "base/messages.h"
#include "gamma/gammahistmanager.h"
#include "store/storestatus.h"

#include <QFuture>

#include <QAbstractTableModel>
#include <QDialog>
#include <QTableView>
#include <map>

class CKoraApp;
class QLabel;
class QProgressBar;
class QPushButton;

// The nine columns over the first n records of g_GammaHistTable, asked cell by cell.
class GammaHistGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GammaHistGridModel(const CKoraApp& app, QObject* parent = nullptr);
    void SetRows(int n);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const CKoraApp& m_app;
    int m_rows = 0;
};

// The grid: a double click on a row sends WM_GRID_ROW_SELECTED with the table index
// shown in column 1 to the manager's window.
class CMyGammaGrid : public QTableView {
    Q_OBJECT
public:
    CMyGammaGrid(CKoraApp& app, QWidget* parent = nullptr);
    GammaHistGridModel* Model() const { return m_model; }
    // Column widths of the language.
    void SetupColumns();
    // Shows the first n table records, the number column wide enough for the last number.
    void ShowRows(int n);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CKoraApp& m_app;
    GammaHistGridModel* m_model = nullptr;
};

// What a read of the history file gives, from the worker to the window.
struct GammaHistRead {
    StoreStatus status;
    std::vector<GammaData> records;
};

class CGAMMAHISTODATA : public QDialog, public KoraMessageTarget, public IGammaHistView, public IGammaHistLink {
    Q_OBJECT
public:
    CGAMMAHISTODATA(CKoraApp& app, IWindowTimerSource& timers, QWidget* parent = nullptr);
    ~CGAMMAHISTODATA() override;

    CGammaHistManager& Manager() { return m_manager; }
    CMyGammaGrid* Grid() const { return m_grid; }

    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;
    bool IsKoraTargetOpen() const override { return isVisible(); }

    // IGammaHistView
    void SetStatusText(const QString& text) override;
    void SetProgress(int position) override;
    void ShowRows(int n) override;
    void ButtonsChanged() override;
    // IGammaHistLink
    void ReadGammaMemory() override;
    void ClearGammaMemory() override;
    void ClearReceiveBuffer() override;

protected:
    // Each showing is the window's creation: grid empty, buttons as made.
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void Close(bool closeButton);
    // 1186: a small file is read at once; a larger one on a worker, the bar
    // showing how far it got and only Close usable until the records are shown.
    void ReadFile();
    // 1064: the same for the merge, whose Depth.dat may hold millions of records.
    void Merge();
    // Runs read on a worker with the bar showing how far it got; done takes its result.
    template <class T, class Read, class Done> void ReadAside(Read read, Done done);
    // A sheet import's read(path, language, progress) of the chosen path: in place
    // when the file is small, else aside.
    template <class T, class Read, class Done>
    void ReadSheetAside(const std::optional<QString>& path, Read read, Done done);
    void ImportMerged(); // 1066
    void ImportDepth();  // 1068
    std::vector<int> SelectedRows() const;
    QString Text(const char* zh, const char* en) const;

    CKoraApp& m_app;
    CGammaHistManager m_manager;
    CMyGammaGrid* m_grid = nullptr;    // 1
    QProgressBar* m_progress = nullptr; // 1062
    QLabel* m_status = nullptr;         // 1192
    std::map<int, QPushButton*> m_buttons;
    QFuture<void> m_read; // the file read or merge running while m_bReadingFile
    bool m_bReadingFile = false;
};
