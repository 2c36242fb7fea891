/*
 * Dialog for the depth compensation coefficient of the parameter method. The constructor loads
 * both stored coefficients into the app's live fields and shows them with three decimals; the tape
 * edit is built and filled but hidden. OK parses only the parameter edit. It refuses text that is
 * not a number with a message and keeps the dialog open; otherwise it saves both coefficients.
 */
#include "depth/ui/compendepth.h"

#include "base/numbertext.h"
#include "base/typednumber.h"
#include "depth/ui/smalldialogform.h"
#include "kora/koraapp.h"

#include <QLabel>
#include <QLineEdit>

namespace {
const BilingualText kParamField{QStringLiteral("参数法补偿系数"), QStringLiteral("Parameter method coefficient")};
} // namespace

CCompenDepth::CCompenDepth(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("CCompenDepth"));
    const int lang = m_app.m_nLanguage;
    setWindowTitle(BilingualText{QStringLiteral("测深补偿"), QStringLiteral("MD compensation")}.For(lang));
    SmallDialogForm form(*this, lang);
    m_param = form.AddEdit(kParamEdit, kParamField);
    QLabel* tapeLabel = nullptr;
    QLineEdit* tape =
        form.AddEdit(kTapeEdit, {QStringLiteral("皮尺法补偿系数"), QStringLiteral("Tape method coefficient")}, &tapeLabel);
    tape->hide();
    tapeLabel->hide();
    form.AddOkCancel([this] { OnOK(); }, [this] { reject(); });
    resize(280, 100);

    // Loading happens at construction, so the live coefficients take the stored values even if the
    // dialog is then cancelled.
    m_app.LoadCompensationDepth(&m_app.m_fDepthCompParam, &m_app.m_fDepthCompTape);
    m_param->setText(RoundTripNumber(m_app.m_fDepthCompParam, 3));
    tape->setText(RoundTripNumber(m_app.m_fDepthCompTape, 3));
}

void CCompenDepth::OnOK()
{
    const TypedField typed{kParamField, m_param->text()};
    // Only the check that the text is a number applies here; no range is enforced.
    const std::optional<float> v = typed.Float();
    if (!v) {
        m_app.ShowMessage(typed.NotANumber());
        return;
    }
    m_app.m_fDepthCompParam = *v;
    m_app.SaveCompensationDepth(m_app.m_fDepthCompParam, m_app.m_fDepthCompTape);
    QDialog::accept();
}
