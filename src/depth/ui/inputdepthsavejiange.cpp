#include "depth/ui/inputdepthsavejiange.h"

#include "base/numbertext.h"
#include "depth/recordinterval.h"
#include "depth/ui/smalldialogform.h"
#include "kora/koraapp.h"

#include <QLineEdit>
#include <cmath>

namespace {
const BilingualText kOutOfRange{QStringLiteral("请输入一个在0.001和0.2之间的数字"),
                                QStringLiteral("Please enter a number between 0.001 and 0.2!")};
// What a float edit says of a text that is no number.
const BilingualText kNoNumber{QStringLiteral("请输入一个数字。"), QStringLiteral("Please enter a number.")};
} // namespace

CInputDepthSaveJiange::CInputDepthSaveJiange(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("CInputDepthSaveJiange"));
    const int lang = m_app.m_nLanguage;
    setWindowTitle(BilingualText{QStringLiteral("设置自动记录间隔"), QStringLiteral("Set auto record interval")}.For(lang));
    SmallDialogForm form(*this, lang);
    m_edit = form.AddEdit(kEdit, {QStringLiteral("记录间隔(单位：米)"), QStringLiteral("Record interval(unit: m)")});
    form.AddOkCancel([this] { OnOK(); }, [this] { reject(); });
    resize(280, 110);

    m_fInterval = m_app.m_fDepthSaveInterval;
    m_edit->setText(RoundTripNumber(m_fInterval, 3));
}

void CInputDepthSaveJiange::OnOK()
{
    bool ok = false;
    const float typed = m_edit->text().trimmed().toFloat(&ok);
    // A text that is no number is refused as the edit's own check does, and the
    // previous value goes on to the range check.
    if (!ok || !std::isfinite(typed))
        m_app.ShowMessage(kNoNumber);
    else
        m_fInterval = typed;
    if (!RecordInterval::Accepted(m_fInterval)) {
        m_app.ShowMessage(kOutOfRange);
        return;
    }
    m_app.m_fDepthSaveInterval = m_fInterval;
    QDialog::accept();
}
