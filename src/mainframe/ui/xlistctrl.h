#pragma once
// The extended list control: a report list that keeps a record of attributes
// for every cell (colours, grey rows, bold, image, check box, combo cell,
// progress bar) and draws every cell itself; CXListCtrl_Decode is the same
// list whose right button does nothing.
//
// Row and column indices are 0-based; every operation that takes them does
// nothing and returns 0, -1 or an empty text when either is out of range.
// Colours: an invalid QColor (XListDefault()) stands for the list's default.
// The two list messages (WM_XLISTCTRL_CHECKBOX_CLICKED and
// WM_XLISTCTRL_COMBO_SELECTION, wParam row, lParam column) go to the parent.
// objectName is set by the owner (its control id) so scripts reach the rows.
//
// Combo editing (timers 1 at 100 ms, 2 to 4 single shots at 50 ms):
//
//   idle --press on drop button--> button down (drop-down opens, timer 1)
//   button down --release, or cursor leaves the button--> drop-down shown
//   drop-down shown --Enter / click--> timer 3: commit, COMBO_SELECTION to the parent --> idle
//   drop-down shown --Escape / third focus loss / press elsewhere--> text restored, timer 2 --> idle
//   drop-down shown --moving key--> timer 4: the selection previewed in the cell
#include "base/messages.h"
#include "mainframe/xlistmodel.h"

#include <QAbstractTableModel>
#include <QLoggingCategory>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcXListCtrl)

class CXComboList;
class CXHeaderCtrl;
class IWindowTimers;
class IWindowTimerSource;
class QMenu;

inline QColor XListDefault()
{
    return QColor();
}

// Seven 3-pixel strokes, the mark of a checked box, from (x, y).
void DrawCheckMark(QPainter& painter, int x, int y, const QColor& colour);

// The rows as the view sees them; the list control changes them through its API.
class XListItemModel final : public QAbstractTableModel
{
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;
    XListData& Data() { return m_data; }
    const XListData& Data() const { return m_data; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int InsertColumn(int col, const QString& heading, XListAlign align);
    bool DeleteColumn(int col);
    int InsertRow(int row, const QString& text, XListColour textColour, XListColour backColour);
    bool DeleteRow(int row);
    void DeleteAll();
    void CellChanged(int row, int col);
    void RowChanged(int row);
    void HeaderChanged(int col);
    // Between these, row and cell changes tell the view nothing; the end resets it once.
    void BeginBulk();
    void EndBulk();
    // The rows of a source (XListData::SetRowSource), and the changes of its rows:
    // `change` changes the source between the view's before and after.
    void SetRowSource(const XListRowSource* source);
    void ResetSourceRows(const std::function<void()>& change);
    void AppendSourceRows(int count, const std::function<void()>& change);

  private:
    XListData m_data;
    bool m_bulk = false;
};

class CXListCtrl : public QTableView, public KoraMessageTarget
{
    Q_OBJECT
  public:
    // A platform list item: row, column, text and image.
    struct Item {
        int row = 0;
        int col = 0;
        QString text;
        int image = -1;
    };

    // timers: the source of the combo editing's timers (the Qt one when null).
    explicit CXListCtrl(QWidget* parent = nullptr, IWindowTimerSource* timers = nullptr);
    ~CXListCtrl() override;

    // Header items, as the platform list's columns.
    int InsertColumn(int col, const QString& heading, XListAlign align = XListAlign::Left, int width = 80);
    int DeleteColumn(int col);
    int GetColumnCount() const;
    int GetItemCount() const;

    int InsertItem(int row, const QString& text, const QColor& textColour, const QColor& backColour);
    int InsertItem(int row, const QString& text);
    int InsertItem(const Item& item);
    // A null QString keeps the text.
    int SetItemText(int row, int col, const QString& text, const QColor& textColour,
                    const QColor& backColour);
    int SetItemText(int row, int col, const QString& text);
    QString GetItemText(int row, int col) const;
    int SetItem(const Item& item);
    int SetCellImage(int row, int col, int image);
    int DeleteItem(int row);
    int DeleteAllItems();
    int SelectItem(int row);
    int GetSelectedRow() const;
    int EnableRow(int row, int enabled);
    int IsRowEnabled(int row) const;
    int SetCellBold(int row, int col, int bold);
    int IsCellBold(int row, int col) const;
    int SetCellCheck(int row, int col, int state);
    int GetCellCheck(int row, int col) const;
    int CountCheckedCells(int col) const;
    int SetCellCombo(int row, int col, int enable, const QStringList* strings, int rows, int initial);
    int ShowCellProgress(int row, int col, int showText, const QString& format = QString());
    int HideCellProgress(int row, int col);
    int SetCellProgressPercent(int row, int col, int percent);
    int SetCellToolTip(int row, int col, const QString& text);
    QString GetCellToolTip(int row, int col) const;
    void ClearToolTips();
    quint32 GetRowData(int row) const;
    int SetRowData(int row, quint32 value);
    int GetHeaderCheckImage(int col) const;
    int SetHeaderCheckImage(int col, int image);
    void RedrawCell(int row, int col);
    // Off: rows and cells change without the view knowing, until it is on again
    // (a rebuild of many rows then costs one reset of the view).
    void SetRedraw(bool on);
    // Rows made by `source` when they are drawn or read, in place of rows kept by
    // the list (see XListRowSource); null goes back to rows kept by the list.
    void SetRowSource(const XListRowSource* source);
    // The source's rows were rebuilt, appended to, or one row's cells changed.
    void ResetSourceRows(const std::function<void()>& change);
    void AppendSourceRows(int count, const std::function<void()>& change);
    void SourceRowChanged(int row);

    // Styles the owner chooses (the platform's extended styles).
    void SetFullRowSelect(bool on);
    bool FullRowSelect() const { return m_bFullRowSelect; }
    void SetShowSelectionAlways(bool on);
    bool ShowSelectionAlways() const { return m_bShowSelAlways; }
    void EnableToolTips(bool on) { m_bToolTips = on; }
    void SetImageList(const QList<QPixmap>& images);
    const QList<QPixmap>& ImageList() const { return m_images; }
    void SetLanguage(int language) { m_nLanguage = language; }

    CXHeaderCtrl* GetHeaderCtrl() const { return m_header; }
    const XListData& Data() const { return m_model->Data(); }
    CXComboList* DropDown() const { return m_pListBox; }
    QColor DefaultTextColour() const { return m_crWindowText; }
    QColor DefaultBackColour() const { return m_crWindow; }
    QColor GreyTextColour() const { return m_crGrayText; }
    QColor HighlightColour() const { return m_crHighLight; }
    QColor HighlightTextColour() const { return m_crHighLightText; }
    QColor ButtonFaceColour() const { return m_cr3DFace; }
    QColor ButtonShadowColour() const { return m_cr3DShadow; }
    QColor ButtonHighlightColour() const { return m_cr3DHighLight; }

    // The right button's menu (218 or 219 by m_bAllRowsView), with the language's texts.
    std::unique_ptr<QMenu> BuildPopupMenu() const;

    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override;

    // Owned by the gamma list's commands.
    int m_bValidOnlyView = 0;
    int m_bInvalidOnlyView = 0;
    int m_bAllRowsView = 1;

  signals:
    // A command chosen in the right button's menu.
    void MenuCommand(int id);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    virtual void OnLButtonDown(QMouseEvent* event);
    virtual void OnRButtonDown(QMouseEvent* event);
    // Before the menu shows: the command-state updates (none here).
    virtual void UpdateMenuCommands(QMenu& menu);

  private:
    friend class XListDelegate;
    void ReadColours();
    QColor Colour(XListColour value) const;
    static XListColour ColourRef(const QColor& colour);
    QRect CellRect(int row, int col) const;
    static QRect ComboButtonRect(const QRect& cell);
    void OnColumnClick(int col);
    void OnTimer(int id);
    void OpenDropDown();
    void DestroyDropDown();
    void ReleaseComboButton();
    void CancelEdit();
    void SendToParent(int message, int row, int col);

    XListItemModel* m_model = nullptr;
    CXHeaderCtrl* m_header = nullptr;
    class XListDelegate* m_delegate = nullptr;
    std::unique_ptr<IWindowTimerSource> m_ownTimerSource;
    IWindowTimerSource* m_timerSource = nullptr;
    std::unique_ptr<IWindowTimers> m_timers;
    QList<QPixmap> m_images;
    int m_nLanguage = 0;
    bool m_bFullRowSelect = true;
    bool m_bShowSelAlways = false;
    bool m_bToolTips = false;

    QColor m_cr3DFace, m_cr3DHighLight, m_cr3DShadow, m_crBtnText, m_crGrayText;
    QColor m_crHighLight, m_crHighLightText, m_crWindow, m_crWindowText;

    // combo editing
    int m_bComboButtonDown = 0;
    int m_nComboItem = -1;
    int m_nComboSubItem = -1;
    QRect m_rectComboButton; // viewport coordinates
    QRect m_rectComboList;   // screen coordinates
    CXComboList* m_pListBox = nullptr;
    QFont m_ListboxFont;
    bool m_bFontCreated = false;
    QString m_strInitialString;
};

class CXListCtrl_Decode : public CXListCtrl
{
    Q_OBJECT
  public:
    using CXListCtrl::CXListCtrl;

  protected:
    void OnRButtonDown(QMouseEvent* event) override;
};

// Draws a cell by its attributes: progress, combo (selected row), check box, image and text.
class XListDelegate final : public QStyledItemDelegate
{
  public:
    explicit XListDelegate(CXListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    CXListCtrl* m_list;
};
