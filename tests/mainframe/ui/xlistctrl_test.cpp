// The extended list control on screen: colours drawn per cell, selection
// colours, grey rows that take no clicks, check boxes with the header image,
// the combo drop-down's keys, progress bars and the right button's menus.
#include "base/registeredmessage.h"
#include "base/windowtimers.h"
#include "mainframe/ui/xcombolist.h"
#include "mainframe/ui/xheaderctrl.h"
#include "mainframe/ui/xlistctrl.h"

#include <QApplication>
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace
{

// The list's parent, recording the messages the list sends it.
class Parent : public QWidget, public KoraMessageTarget
{
  public:
    // Stores each message as (msg, row, col), reading wParam as the row and lParam as the column,
    // which is how the checks below compare them. It always answers 0.
    qintptr OnKoraMessage(unsigned msg, quintptr wParam, qintptr lParam) override
    {
        messages.push_back({int(msg), int(wParam), int(lParam)});
        return 0;
    }
    // The defaulted == lets whole vectors of messages be compared in one EXPECT_EQ.
    struct Message {
        int msg, row, col;
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> messages;
};

// Each test starts with 3 columns of 120 px and 4 rows "row 0" to "row 3" in a 420 by 260 parent.
// The list's timers run on a fake clock that only moves when a test calls Advance.
class XListCtrlTest : public testing::Test
{
  protected:
    // The list is created with the parent as its Qt parent, so the parent deletes it. The clock is
    // declared before the parent, so it is destroyed after the parent and outlives the list that
    // uses it.
    XListCtrlTest() : list(new CXListCtrl(&parent, &clock))
    {
        parent.resize(420, 260);
        list->setGeometry(0, 0, 420, 260);
        for (int c = 0; c < 3; ++c)
            list->InsertColumn(c, QStringLiteral("Column %1").arg(c), XListAlign::Left, 120);
        for (int r = 0; r < 4; ++r)
            list->InsertItem(r, QStringLiteral("row %1").arg(r));
        parent.show();
        // Processing events lays the list out and paints it before the first grab or visualRect.
        QApplication::processEvents();
    }

    QPoint CellCentre(int row, int col) const
    {
        return list->visualRect(list->model()->index(row, col)).center();
    }
    // Samples 2 px in from the cell's top-left corner, where the background shows rather than the
    // text.
    QColor PixelAt(const QImage& img, int row, int col, int dx = 2, int dy = 2) const
    {
        const QRect r = list->visualRect(list->model()->index(row, col));
        return img.pixelColor(r.left() + dx, r.top() + dy);
    }
    // The grab is taken of the viewport alone, so its coordinates match visualRect without any
    // offset for the header.
    QImage Grab() const { return list->viewport()->grab().toImage(); }
    void Click(int row, int col, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(list->viewport(), button, {}, CellCentre(row, col));
    }

    FakeTimerClock clock;
    Parent parent;
    CXListCtrl* list;
};

TEST_F(XListCtrlTest, DrawsColumnZeroInItsInsertColoursAndTheRestInTheDefaults)
{
    const QColor red(255, 0, 0), greyBack(235, 233, 231);
    // The insert colours apply only to column 0; the other cells of the new row keep the list's
    // default background.
    ASSERT_EQ(list->InsertItem(4, QStringLiteral("red"), red, greyBack), 4);
    const QImage img = Grab();
    EXPECT_EQ(PixelAt(img, 4, 0), greyBack);
    EXPECT_EQ(PixelAt(img, 4, 1), list->DefaultBackColour());
    EXPECT_EQ(PixelAt(img, 4, 2), list->DefaultBackColour());
    EXPECT_EQ(list->verticalHeader()->sectionSize(4), 22);

    // Later colours per cell; -1 (an invalid colour) is the default, a null text kept.
    list->SetItemText(4, 1, QStringLiteral("x"), red, QColor(0, 0, 255));
    // A null text leaves "x" in place, and the default colour returns the background to the list's
    // own.
    list->SetItemText(4, 1, QString(), red, XListDefault());
    EXPECT_EQ(list->GetItemText(4, 1), QStringLiteral("x"));
    EXPECT_EQ(PixelAt(Grab(), 4, 1), list->DefaultBackColour());
}

TEST_F(XListCtrlTest, SelectionColoursFollowFocusAndStyles)
{
    const QColor own(200, 220, 240);
    list->SetItemText(1, 2, QStringLiteral("b"), Qt::black, own);
    list->SelectItem(1);
    struct Case {
        bool fullRow, focus, always;
        QColor col0, col2;
    };
    // The four cases, in order. Full row with focus: both cells are highlighted. Column 0 only
    // with focus: column 2 keeps its own colour. Full row without focus: column 0 shows the
    // default background. Full row without focus with show-always: both cells get the button-face
    // colour, over the cell's own.
    const Case cases[] = {
        {true, true, false, list->HighlightColour(), list->HighlightColour()},
        {false, true, false, list->HighlightColour(), own},
        {true, false, false, list->DefaultBackColour(), own},
        {true, false, true, list->ButtonFaceColour(), list->ButtonFaceColour()},
    };
    // The window must be active, or setFocus does not take and the focus checks would fail.
    parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    for (const Case& c : cases) {
        list->SetFullRowSelect(c.fullRow);
        list->SetShowSelectionAlways(c.always);
        if (c.focus)
            list->setFocus();
        else
            list->clearFocus();
        QApplication::processEvents();
        ASSERT_EQ(list->hasFocus(), c.focus);
        const QImage img = Grab();
        EXPECT_EQ(PixelAt(img, 1, 0), c.col0) << c.fullRow << c.focus << c.always;
        EXPECT_EQ(PixelAt(img, 1, 2), c.col2) << c.fullRow << c.focus << c.always;
    }
}

TEST_F(XListCtrlTest, DisabledRowIsGreyAndTakesNoClicks)
{
    list->SetCellCheck(2, 1, 0);
    // The wide text leaves enough drawn pixels for the search below to find the grey-text colour.
    list->SetItemText(2, 1, QStringLiteral("WWWWWW"));
    // A disabled row ignores both the click on its check box and the click on column 0: no toggle,
    // no selection and no message to the parent.
    list->EnableRow(2, 0);
    Click(2, 1);
    Click(2, 0);
    EXPECT_EQ(list->GetCellCheck(2, 1), 0);
    EXPECT_EQ(list->GetSelectedRow(), -1);
    EXPECT_TRUE(parent.messages.empty());
    // Its text is drawn in the grey-text colour.
    const QImage img = Grab();
    const QRect r = list->visualRect(list->model()->index(2, 0));
    bool grey = false;
    for (int x = r.left(); x < r.right() && !grey; ++x)
        for (int y = r.top(); y < r.bottom() && !grey; ++y)
            grey = img.pixelColor(x, y) == list->GreyTextColour();
    EXPECT_TRUE(grey);
    // Once the row is enabled again, the same click turns the check from 0 to 1.
    list->EnableRow(2, 1);
    Click(2, 1);
    EXPECT_EQ(list->GetCellCheck(2, 1), 1);
}

TEST_F(XListCtrlTest, CheckClicksReportAndTurnTheHeaderImage)
{
    list->GetHeaderCtrl()->SetImageList(CXHeaderCtrl::CheckImages());
    for (int r = 0; r < 4; ++r)
        list->SetCellCheck(r, 1, r == 3 ? 0 : 1);
    list->SetHeaderCheckImage(1, 1);
    // Checking row 3 makes all four cells checked, and the header turns to image 2. The click is
    // reported once, with row 3 and column 1.
    Click(3, 1);
    EXPECT_EQ(list->GetCellCheck(3, 1), 1);
    EXPECT_EQ(list->GetHeaderCheckImage(1), 2);
    EXPECT_EQ(list->CountCheckedCells(1), 4);
    ASSERT_EQ(parent.messages.size(), 1u);
    EXPECT_EQ(parent.messages[0], (Parent::Message{WM_XLISTCTRL_CHECKBOX_CLICKED, 3, 1}));

    // A column click flips the header image and every check box of the column.
    CXHeaderCtrl* header = list->GetHeaderCtrl();
    // The point is 30 px into section 1 and halfway down the header, so the click lands on column
    // 1's header.
    const QPoint headerPoint(header->sectionViewportPosition(1) + 30, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerPoint);
    EXPECT_EQ(list->GetHeaderCheckImage(1), 1);
    EXPECT_EQ(list->CountCheckedCells(1), 0);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerPoint);
    EXPECT_EQ(list->GetHeaderCheckImage(1), 2);
    EXPECT_EQ(list->CountCheckedCells(1), 4);
    EXPECT_EQ(list->GetCellCheck(0, 2), -1); // other columns untouched
}

TEST_F(XListCtrlTest, ComboEscapeRestoresAndEnterCommits)
{
    const QStringList choices{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
    struct Case {
        int key;
        const char* text;
        bool message;
    };
    const Case cases[] = {{Qt::Key_Escape, "beta", false}, {Qt::Key_Return, "gamma", true}};
    QCursor::setPos(parent.mapToGlobal(QPoint(1, 1))); // away from the drop-down's hover
    for (const Case& c : cases) {
        parent.messages.clear();
        // The combo is set up again for each case because the previous case closed its drop-down.
        list->SetCellCombo(3, 2, 1, &choices, 3, 1);
        list->SetItemText(3, 2, QStringLiteral("beta"));
        list->SelectItem(3);
        const QRect cell = list->visualRect(list->model()->index(3, 2));
        // The drop-down opens on the press near the cell's right edge, before the release.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 5, cell.center().y()));
        ASSERT_NE(list->DropDown(), nullptr);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {},
                            QPoint(cell.right() - 5, cell.center().y()));
        QListWidget* box = list->DropDown()->ListBox();
        EXPECT_EQ(box->count(), 3);
        EXPECT_EQ(box->currentRow(), 1); // the item equal to the cell text
        QTest::keyClick(box, Qt::Key_Down);
        clock.Advance(60); // the preview takes the moved selection
        EXPECT_EQ(list->GetItemText(3, 2), QStringLiteral("gamma"));
        // Escape puts back "beta", the text from before the preview, and sends nothing. Return
        // keeps "gamma" and sends one combo-selection message for row 3, column 2.
        QTest::keyClick(box, Qt::Key(c.key));
        clock.Advance(60);
        EXPECT_EQ(list->GetItemText(3, 2), QString::fromLatin1(c.text)) << c.key;
        EXPECT_EQ(list->DropDown(), nullptr);
        const std::vector<Parent::Message> want =
            c.message ? std::vector<Parent::Message>{{WM_XLISTCTRL_COMBO_SELECTION, 3, 2}}
                      : std::vector<Parent::Message>{};
        EXPECT_EQ(parent.messages, want);
    }
}

TEST_F(XListCtrlTest, ComboDropDownCancelsAfterItsThirdFocusLoss)
{
    const QStringList choices{QStringLiteral("a"), QStringLiteral("b")};
    list->SetCellCombo(0, 1, 1, &choices, 2, 0);
    list->SelectItem(0);
    const QRect cell = list->visualRect(list->model()->index(0, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 5, cell.center().y()));
    ASSERT_NE(list->DropDown(), nullptr);
    QListWidget* box = list->DropDown()->ListBox();
    box->setCurrentRow(1);
    // Three focus-outs are sent before the clock moves. The drop-down is then gone, the cell keeps
    // "a" although row 1 was current, and nothing is sent.
    for (int k = 0; k < 3; ++k) {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box, &out);
    }
    clock.Advance(60);
    EXPECT_EQ(list->DropDown(), nullptr);
    EXPECT_EQ(list->GetItemText(0, 1), QStringLiteral("a"));
    EXPECT_TRUE(parent.messages.empty());
}

TEST_F(XListCtrlTest, DropDownKeysMoveTheScrollBarAndPreviewTheChoice)
{
    QStringList choices;
    // Twelve choices minus the empty one give 11 rows: ant 0, bee 1, cat 2, cow 3, dog 4, eel 5,
    // elk 6, fox 7, gnu 8, hen 9, yak 10.
    for (const char* s : {"ant", "bee", "", "cat", "cow", "dog", "eel", "elk", "fox", "gnu", "hen", "yak"})
        choices << QString::fromLatin1(s); // the empty one is left out of the drop-down
    struct Case {
        int start;
        Qt::Key key;
        int want;
    };
    // want -1: a page down from start, -2: a page up (the page is the rows that fit).
    const Case cases[] = {
        {5, Qt::Key_Down, 6},      {5, Qt::Key_Up, 4},      {5, Qt::Key_Home, 0}, {5, Qt::Key_End, 10},
        {5, Qt::Key_PageDown, -1}, {5, Qt::Key_PageUp, -2}, {0, Qt::Key_Up, 0},   {10, Qt::Key_Down, 10},
        {0, Qt::Key_PageUp, 0},    {2, Qt::Key_C, 3},       {3, Qt::Key_C, 2},    {0, Qt::Key_E, 5},
    };
    QCursor::setPos(parent.mapToGlobal(QPoint(1, 1)));
    list->SetCellCombo(0, 1, 1, &choices, 4, 0);
    list->SelectItem(0);
    const QRect cell = list->visualRect(list->model()->index(0, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 5, cell.center().y()));
    ASSERT_NE(list->DropDown(), nullptr);
    QListWidget* box = list->DropDown()->ListBox();
    ASSERT_EQ(box->count(), 11);
    const int page = list->DropDown()->GetScrollBarCtrl()->pageStep();
    // A page of at least 3 rows makes the page keys move further than the arrows.
    ASSERT_GE(page, 3);
    for (const Case& c : cases) {
        // With a page of 4, PageDown from row 5 expects 5 + 4 - 1 = 8, and PageUp expects 5 - 4 +
        // 1 = 2.
        const int want = c.want == -1 ? c.start + page - 1 : c.want == -2 ? c.start - page + 1 : c.want;
        box->setCurrentRow(c.start);
        QTest::keyClick(box, c.key);
        // The drop-down's scroll bar value follows the selected row straight after the key. The
        // cell text follows only after the 60-tick preview.
        EXPECT_EQ(list->DropDown()->GetScrollBarCtrl()->value(), want) << c.start << " " << c.key;
        clock.Advance(60);
        EXPECT_EQ(list->GetItemText(0, 1), box->currentItem()->text()) << c.start << " " << c.key;
    }
    // The item under the cursor becomes the selection at the next hover tick.
    box->setCurrentRow(0);
    const QRect item = box->visualItemRect(box->item(1));
    QCursor::setPos(box->viewport()->mapToGlobal(item.center()));
    // 80 ticks let the hover timer run, and it selects the row under the cursor.
    clock.Advance(80);
    EXPECT_EQ(box->currentRow(), 1);
}

TEST_F(XListCtrlTest, ProgressBarFillsItsShareInTheHighlightColour)
{
    struct Case {
        int percent;
    };
    // The column is 202 px wide, and the check expects about 200 highlighted pixels across the
    // middle at 100 %, 100 at 50 % and 50 at 25 %, within 3.
    list->setColumnWidth(1, 202);
    list->ShowCellProgress(0, 1, 0);
    for (int percent : {0, 25, 50, 100}) {
        list->SetCellProgressPercent(0, 1, percent);
        const QImage img = Grab();
        const QRect r = list->visualRect(list->model()->index(0, 1));
        int lit = 0;
        for (int x = r.left(); x <= r.right(); ++x)
            lit += img.pixelColor(x, r.center().y()) == list->HighlightColour();
        EXPECT_NEAR(lit, 200 * percent / 100, 3) << percent;
    }
    // Hiding the bar answers 1 and sets the cell's progress back to 0.
    EXPECT_EQ(list->HideCellProgress(0, 1), 1);
    EXPECT_EQ(list->Data().Cell(0, 1)->progress, 0);
}

TEST_F(XListCtrlTest, OutOfRangeCallsAnswerZeroMinusOneOrEmpty)
{
    // Rows -1 and 4 and columns -1 and 3 each lie just outside the 4 by 3 list. Setters answer 0,
    // getters -1, 0 or an empty text, and nothing is changed.
    for (auto [row, col] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 3}}) {
        SCOPED_TRACE(testing::Message() << row << "," << col);
        EXPECT_EQ(list->SetItemText(row, col, QStringLiteral("t"), Qt::red, Qt::red), 0);
        EXPECT_EQ(list->SetItemText(row, col, QStringLiteral("t")), 0);
        EXPECT_EQ(list->GetItemText(row, col), QString());
        EXPECT_EQ(list->SetItem({row, col, QStringLiteral("t"), 1}), 0);
        EXPECT_EQ(list->SetCellImage(row, col, 1), 0);
        EXPECT_EQ(list->SetCellBold(row, col, 1), 0);
        EXPECT_EQ(list->IsCellBold(row, col), 0);
        EXPECT_EQ(list->SetCellCheck(row, col, 1), 0);
        EXPECT_EQ(list->GetCellCheck(row, col), -1);
        EXPECT_EQ(list->SetCellCombo(row, col, 1, nullptr, 2, 0), 0);
        EXPECT_EQ(list->ShowCellProgress(row, col, 1), 0);
        EXPECT_EQ(list->HideCellProgress(row, col), 0);
        EXPECT_EQ(list->SetCellProgressPercent(row, col, 3), 0);
        EXPECT_EQ(list->SetCellToolTip(row, col, QStringLiteral("t")), 0);
        EXPECT_EQ(list->GetCellToolTip(row, col), QString());
    }
    for (int row : {-1, 4}) {
        EXPECT_EQ(list->DeleteItem(row), 0);
        EXPECT_EQ(list->SelectItem(row), 0);
        EXPECT_EQ(list->EnableRow(row, 0), 0);
        EXPECT_EQ(list->IsRowEnabled(row), 0);
        EXPECT_EQ(list->GetRowData(row), 0u);
        EXPECT_EQ(list->SetRowData(row, 1), 0);
    }
    for (int col : {-1, 3}) {
        EXPECT_EQ(list->GetHeaderCheckImage(col), -1);
        EXPECT_EQ(list->SetHeaderCheckImage(col, 1), 0);
    }
    // An insert at -1 answers -1 and adds no row, and nothing is selected. Clearing all rows
    // answers 1.
    EXPECT_EQ(list->InsertItem(-1, QStringLiteral("x")), -1);
    EXPECT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(list->GetSelectedRow(), -1);
    EXPECT_EQ(list->DeleteAllItems(), 1);
    EXPECT_EQ(list->GetItemCount(), 0);
}

// The menu the right button opens, or "" when none opens.
QString RightClickMenu(CXListCtrl& list, QPoint at)
{
    QString shown;
    // The zero timer fires inside the menu's own event loop when a menu opens; it reads the
    // popup's object name and closes it, so the click returns. When no menu opens, it fires in the
    // processEvents below and the name stays empty.
    QTimer::singleShot(0, [&shown] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            shown = popup->objectName();
            popup->close();
        }
    });
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, at);
    QApplication::processEvents(); // the check runs inside the menu's loop, or here when none opened
    return shown;
}

TEST_F(XListCtrlTest, RightButtonMenuByTheView)
{
    struct Case {
        int allRows, language;
        const char* menu;
        int items;
        const char* first;
    };
    // The all-rows view opens menu "218" with 18 commands; the other view opens menu "219" with
    // only the command that shows all data. The first command's text follows the language.
    const Case cases[] = {
        {1, 0, "218", 18, "将选中行标记为无效"},
        {0, 0, "219", 1, "显示全部数据"},
        {1, 1, "218", 18, "Mark Selected Rows Invalid"},
        {0, 1, "219", 1, "Show All Data"},
    };
    for (const Case& c : cases) {
        list->m_bAllRowsView = c.allRows;
        list->SetLanguage(c.language);
        EXPECT_EQ(RightClickMenu(*list, CellCentre(1, 1)), QString::fromLatin1(c.menu));
        const auto menu = list->BuildPopupMenu();
        int items = 0;
        // Separators are not counted as items.
        for (QAction* a : menu->actions())
            items += !a->isSeparator();
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(menu->actions().first()->text(), QString::fromUtf8(c.first));
    }
    // A chosen command goes out with its id.
    list->m_bAllRowsView = 1;
    std::vector<int> ids;
    QObject::connect(list, &CXListCtrl::MenuCommand, [&ids](int id) { ids.push_back(id); });
    const auto menu = list->BuildPopupMenu();
    // Each action's object name is its command id, and triggering it emits MenuCommand with that
    // id.
    menu->findChild<QAction*>(QStringLiteral("32973"))->trigger();
    EXPECT_EQ(ids, std::vector<int>{32973});
    EXPECT_EQ(list->GetSelectedRow(), -1); // no default handling: no selection
}

TEST(XListCtrlDecode, RightButtonDoesNothing)
{
    FakeTimerClock clock;
    // The decode list is built without a parent; a right click on its only row opens no menu and
    // selects nothing.
    CXListCtrl_Decode list(nullptr, &clock);
    list.resize(300, 200);
    list.InsertColumn(0, QStringLiteral("a"));
    list.InsertItem(0, QStringLiteral("r"));
    list.show();
    QApplication::processEvents();
    EXPECT_EQ(RightClickMenu(list, list.visualRect(list.model()->index(0, 0)).center()), QString());
    EXPECT_EQ(list.GetSelectedRow(), -1);
}

TEST(XHeaderCtrl, DrawOptions)
{
    CXHeaderCtrl header;
    struct Case {
        int option, value, result;
    };
    // Options 1 to 4 are accepted and answer 1, while 0 and 5 answer 0. Only option 1 is given 9,
    // and the spacing reads 9 afterwards.
    const Case cases[] = {{1, 9, 1}, {2, 0, 1}, {3, 1, 1}, {4, 0, 1}, {0, 1, 0}, {5, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(header.SetDrawOption(c.option, c.value), c.result) << c.option;
    EXPECT_EQ(header.Spacing(), 9);
}

} // namespace
