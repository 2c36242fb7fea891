// The depth panel's dialogs for the record interval, the drill-string table,
// the survey station at depth and the depth compensation.
#include "base/bilingualtext.h"
#include "depth/depthengine.h"
#include "depth/ui/compendepth.h"
#include "depth/ui/depthcontrol.h"
#include "depth/ui/inputdepthsavejiange.h"
#include "depth/ui/redressdepth.h"
#include "depth/ui/zjtabledlg.h"
#include "kora/koraapp.h"

namespace {
const BilingualText kStationStored{QStringLiteral("记录停泵测深数据成功！"),
                                   QStringLiteral("The stop pump MD data record success!")};
const BilingualText kCompensationSet{QStringLiteral("测深计算比例系数设置成功！"),
                                     QStringLiteral("Success of MD calculating scale factor set!")};
} // namespace

void CDepthcontrol::OnRecordInterval()
{
    CInputDepthSaveJiange dialog(m_app, this);
    RunModal(dialog);
    // Whatever the answer, the interval shown and the set-up section follow the model.
    SetControlText(1192, QString::asprintf("%1.3f", static_cast<double>(m_app.m_fDepthSaveInterval)));
    m_app.SaveDepthInitParams();
}

void CDepthcontrol::OnDrillTable()
{
    if (m_zjTableDlg) {
        m_zjTableDlg->raise();
        m_zjTableDlg->activateWindow();
        return;
    }
    m_zjTableDlg = new CZJTableDlg(m_app, this, &m_engine);
    m_zjTableDlg->move(20, 80);
    m_zjTableDlg->show();
    m_zjTableDlg->raise();
}

void CDepthcontrol::OnSurveyStation()
{
    m_app.m_fSurveyDepth = m_app.m_depthState.HoleDepth;
    CRedressDepth dialog(m_app, this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    // The station is where the probe is: the distance to the bottom above the hole depth.
    m_app.m_fSurveyDepth -= m_app.m_fProbeToBit;
    if (m_app.AppendSurveyStation())
        m_app.ShowMessage(kStationStored);
}

void CDepthcontrol::OnCompensation()
{
    CCompenDepth dialog(m_app, this);
    if (RunModal(dialog) == QDialog::Accepted)
        m_app.ShowMessage(kCompensationSet);
}
