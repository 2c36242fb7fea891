#include "depth/ui/redressdepth.h"

#include "base/numbertext.h"
#include "depth/depthsheets.h"
#include "depth/typedentries.h"
#include "depth/ui/smalldialogform.h"
#include "kora/koraapp.h"
#include "kora/ui/readaside.h"

#include <QLineEdit>

namespace {
const BilingualText kExported{QStringLiteral("导出成功!"), QStringLiteral("Export success!")};
const BilingualText kImported{QStringLiteral("导入更新成功!"), QStringLiteral("Import success!")};
const BilingualText kExists{QStringLiteral("请输入不同文件名!"), QStringLiteral("Please re-enter different file name!")};
const BilingualText kExportWords{QStringLiteral("导出井深测斜数据"), QStringLiteral("Exploit depth inclinometer data")};
const BilingualText kImportWords{QStringLiteral("导入井深测斜数据"), QStringLiteral("Import depth MD data")};
const BilingualText kStations{QStringLiteral("测斜数据"), QStringLiteral("survey stations")};

struct Entry {
    int id;
    BilingualText label;
    float CKoraApp::*member;
};
const Entry kEntries[] = {
    {CRedressDepth::kProbeToBit, {QStringLiteral("测量探管距井底距离"), QStringLiteral("Probe to bottom distance")},
     &CKoraApp::m_fProbeToBit},
    {CRedressDepth::kInclination, {QStringLiteral("当前井斜"), QStringLiteral("Current tilt")},
     &CKoraApp::m_fSurveyInclination},
    {CRedressDepth::kAzimuth, {QStringLiteral("当前方位"), QStringLiteral("Current azimuth")},
     &CKoraApp::m_fSurveyAzimuth},
    {CRedressDepth::kDepth, {QStringLiteral("当前井眼深"), QStringLiteral("Current hole depth")},
     &CKoraApp::m_fSurveyDepth},
};
} // namespace

CRedressDepth::CRedressDepth(CKoraApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("CRedressDepth"));
    const int lang = m_app.m_nLanguage;
    setWindowTitle(BilingualText{QStringLiteral("记录测斜数据"), QStringLiteral("Record survey data")}.For(lang));
    SmallDialogForm form(*this, lang);
    for (const Entry& e : kEntries)
        form.AddEdit(e.id, e.label)->setText(RoundTripNumber(m_app.*e.member, 2));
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
    // An empty distance keeps every value as it was; otherwise all four are taken,
    // or none when one is no number.
    if (!Edit(kProbeToBit)->text().trimmed().isEmpty()) {
        std::vector<TypedField> fields;
        for (const Entry& e : kEntries)
            fields.push_back({e.label, Edit(e.id)->text()});
        BilingualText refusal;
        // The distance and the depth are depths; tilt and azimuth are angles.
        const auto v = TypedEntries::Floats(fields, &refusal, {0, 3});
        if (!v) {
            m_app.ShowMessage(refusal);
            return;
        }
        for (std::size_t i = 0; i < std::size(kEntries); ++i)
            m_app.*kEntries[i].member = (*v)[i];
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
    ReadSheetWithProgress<DepthSheets::Import<CalcVeticalDepth>>(
        this, m_app, DepthSheets::ChooseImport(m_app, kImportWords), &DepthSheets::ImportStations,
        [this](DepthSheets::Import<CalcVeticalDepth> read) { TakeStations(std::move(read)); });
}

void CRedressDepth::TakeStations(DepthSheets::Import<CalcVeticalDepth> sheet)
{
    std::optional<DepthSheets::Import<CalcVeticalDepth>> read =
        DepthSheets::TakeImport(m_app, kStations, std::move(sheet));
    if (!read)
        return;
    // One write of the whole file: a million stations one append each held the window for most of a minute.
    if (!m_app.SaveSurveyStations(read->rows))
        return;
    m_app.m_vecVerticalDepthStations = std::move(read->rows);
    if (!m_app.m_vecVerticalDepthStations.empty()) {
        const CalcVeticalDepth& last = m_app.m_vecVerticalDepthStations.back();
        m_app.m_fSurveyInclination = last.Inclination;
        m_app.m_fSurveyAzimuth = last.Azimuth;
        m_app.m_fSurveyDepth = last.MD;
    }
    m_app.ShowMessage(ImportDoneText(kImported, read->skipped));
}
