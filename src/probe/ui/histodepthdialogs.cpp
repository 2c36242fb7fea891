/*
 * Two modal depth entries that read their text fields as numbers through TypedField, check them
 * with the histodepth rules and store the result in their public fields before accept(). A failed
 * parse or check shows a message, keeps the dialog open and leaves the stored fields as they were.
 * The helpers build right-aligned number edits and the OK and Cancel row that both dialogs share.
 */
#include "probe/ui/histodepthdialogs.h"

#include "base/controlid.h"
#include "base/typednumber.h"
#include "kora/koraapp.h"
#include "probe/histodepth.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLineEdit* NumberEdit(int id, double value)
{
    // QString::number uses six significant digits, so 2000 shows as "2000" and 30 as "30".
    auto* edit = WithControlId(new QLineEdit(QString::number(value)), id);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

const BilingualText kDepthField{QStringLiteral("测深"), QStringLiteral("MD")};

// OK (1) and Cancel (2) under the entries; Enter is OK.
void AddButtons(ServiceDialog* dialog, QGridLayout* layout, int row, QPushButton* ok, QPushButton* cancel)
{
    ok->setDefault(true);
    // Only Cancel is wired here; each dialog connects OK to its own validating OnOK.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // The button row spans both columns under the entries.
    layout->addLayout(buttons, row, 0, 1, 2);
}

} // namespace

CCESHEN::CCESHEN(CKoraApp& app, QWidget* parent) : ServiceDialog(app, "CCESHEN", parent)
{
    setWindowTitle(Text("测深", "Measured Depth"));
    // The edit starts from m_fDepth, which is 0 when the dialog is built, so it shows "0".
    m_edit = NumberEdit(1128, m_fDepth);
    auto* layout = new QGridLayout(this);
    layout->addWidget(Label("测深(m)", "MD (m)"), 0, 0);
    layout->addWidget(m_edit, 0, 1);
    QPushButton* ok = Button(1, "确定", "OK");
    connect(ok, &QPushButton::clicked, this, &CCESHEN::OnOK);
    AddButtons(this, layout, 1, ok, Button(2, "取消", "Cancel"));
}

void CCESHEN::OnOK()
{
    const TypedField field{kDepthField, m_edit->text()};
    const std::optional<double> depth = field.Number();
    // Text that is not a number gives no value, and the field's own message names it.
    if (!depth) {
        Show(field.NotANumber());
        return;
    }
    const BilingualText refused = CheckPointDepth(*depth);
    // An empty Chinese text means the depth passed the check.
    if (!refused.zh.isEmpty()) {
        Show(refused);
        return;
    }
    m_fDepth = *depth;
    accept();
}

AutoJS::AutoJS(CKoraApp& app, QWidget* parent) : ServiceDialog(app, "AutoJS", parent)
{
    setWindowTitle(Text("自动生成井深", "Auto Generate Depth"));
    m_editStart = NumberEdit(1128, kAutoDepthStart);
    m_editSegment = NumberEdit(1129, kAutoDepthSegment);
    auto* layout = new QGridLayout(this);
    layout->addWidget(Label("起始井深(m)", "Start depth (m)"), 0, 0);
    layout->addWidget(m_editStart, 0, 1);
    layout->addWidget(Label("段长(m)", "Segment length (m)"), 1, 0);
    layout->addWidget(m_editSegment, 1, 1);
    QPushButton* ok = Button(1, "确定", "OK");
    connect(ok, &QPushButton::clicked, this, &AutoJS::OnOK);
    AddButtons(this, layout, 2, ok, Button(2, "取消", "Cancel"));
}

void AutoJS::OnOK()
{
    const TypedField startField{{QStringLiteral("起始井深"), QStringLiteral("Start depth")},
                                m_editStart->text()};
    const TypedField segmentField{{QStringLiteral("段长"), QStringLiteral("Segment length")},
                                  m_editSegment->text()};
    const std::optional<double> start = startField.Number();
    const std::optional<double> segment = segmentField.Number();
    // When both fields are bad, the start depth's message is shown.
    if (!start || !segment) {
        Show((!start ? startField : segmentField).NotANumber());
        return;
    }
    const BilingualText refused = CheckAutoDepth(*start, *segment);
    if (!refused.zh.isEmpty()) {
        Show(refused);
        return;
    }
    // Both fields change only after both numbers pass the check.
    m_fStartDepth = *start;
    m_fSegment = *segment;
    accept();
}
