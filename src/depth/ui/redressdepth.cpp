#include "depth/ui/redressdepth.h"

#include "base/numbertext.h"
#include "depth/depthengine.h"
#include "depth/depthsheets.h"
#include "depth/ui/smalldialogform.h"
#include "kora/koraapp.h"

#include <QLineEdit>

namespace {
const BilingualText kExported{QStringLiteral("导出成功!"), QStringLiteral("Export success!")};
const BilingualText kImported{QStringLiteral("导入更新成功!"), QStringLiteral("Import success!")};
const BilingualText kExists{QStringLiteral("请输入不同文件名!"), QStringLiteral("Please re-enter different file name!")};
const BilingualText kExportWords{QStringLiteral("导出井深测斜数据"), QStringLiteral("Exploit depth inclinometer data")};
const BilingualText kImportWords{QStringLiteral("导入井深测斜数据"), QStringLiteral("Import depth MD data")};
const BilingualText kStations{QStringLiteral("测斜数据"), QStringLiteral("survey stations")};
} // namespace

CRedressDepth::CRedressDepth(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("CRedressDepth"));
    const int lang = m_app.m_nLanguage;
    setWindowTitle(BilingualText{QStringLiteral("记录测斜数据"), QStringLiteral("Record survey data")}.For(lang));
    SmallDialogForm form(*this, lang);
    const struct {
        int id;
        BilingualText label;
        float value;
    } edits[] = {
        {kProbeToBit, {QStringLiteral("测量探管距井底距离"), QStringLiteral("Probe to bottom distance")},
         m_app.m_fProbeToBit},
        {kInclination, {QStringLiteral("当前井斜"), QStringLiteral("Current tilt")}, m_app.m_fSurveyInclination},
        {kAzimuth, {QStringLiteral("当前方位"), QStringLiteral("Current azimuth")}, m_app.m_fSurveyAzimuth},
        {kDepth, {QStringLiteral("当前井眼深"), QStringLiteral("Current hole depth")}, m_app.m_fSurveyDepth},
    };
    for (const auto& e : edits)
        form.AddEdit(e.id, e.label)->setText(RoundTripNumber(e.value, 2));
    form.AddButton(3, {QStringLiteral("导出数据"), QStringLiteral("Export data")}, [this] { OnExport(); });
    form.AddButton(4, {QStringLiteral("导入数据"), QStringLiteral("Import data")}, [this] { OnImport(); });
    form.AddOkCancel([this] { OnOK(); }, [this] { reject(); });
    resize(330, 260);

    // The stored distance becomes the member; the edit keeps what it showed.
    m_app.LoadGammaParams();
}

QLineEdit* CRedressDepth::Edit(int id) const
{
    return findChild<QLineEdit*>(QString::number(id));
}

void CRedressDepth::OnOK()
{
    if (!Edit(kProbeToBit)->text().isEmpty()) {
        auto number = [this](int id) { return static_cast<float>(DepthEngine::EditNumber(Edit(id)->text())); };
        m_app.m_fProbeToBit = number(kProbeToBit);
        m_app.m_fSurveyInclination = number(kInclination);
        m_app.m_fSurveyAzimuth = number(kAzimuth);
        m_app.m_fSurveyDepth = number(kDepth);
    }
    m_app.SaveGammaParams();
    QDialog::accept();
}

void CRedressDepth::OnExport()
{
    m_app.m_vecVerticalDepthStations.clear();
    m_app.LoadSurveyStations();
    DepthSheets::RunExport(
        m_app, kExportWords,
        [this](const QString& path, int language) {
            return DepthSheets::ExportStations(path, m_app.m_vecVerticalDepthStations, language, kExists);
        },
        kExported);
}

void CRedressDepth::OnImport()
{
    // A workbook or sheet that did not open, or of which no row converted, leaves
    // the station file and list as they were.
    std::optional<DepthSheets::Import<CalcVeticalDepth>> read =
        DepthSheets::RunImport(m_app, kImportWords, kStations, &DepthSheets::ImportStations);
    if (!read)
        return;
    m_app.m_vecVerticalDepthStations = std::move(read->rows);
    if (!m_app.CreateVerticalDepthFile())
        return;
    for (const CalcVeticalDepth& s : m_app.m_vecVerticalDepthStations) {
        m_app.m_fSurveyInclination = s.Inclination;
        m_app.m_fSurveyAzimuth = s.Azimuth;
        m_app.m_fSurveyDepth = s.MD;
        // One failure is reported once; the stations after it would fail the same way.
        if (!m_app.AppendSurveyStation())
            return;
    }
    m_app.ShowMessage(ImportDoneText(kImported, read->skipped));
}
