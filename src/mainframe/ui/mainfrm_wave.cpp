// Wave replay: a recorded file's lines fed to the waveform view every 250 ms
// with the file's settings in force, paused, stopped or moved by the slider.
#include "base/binaryfile.h"
#include "base/filechooser.h"
#include "decode/ui/diagram.h"
#include "kora/koraapp.h"
#include "kora/ui/readaside.h"
#include "mainframe/commandids.h"
#include "mainframe/ui/mainfrm.h"
#include "mainframe/wavereplayfile.h"
#include "mainframe/ui/sliderbutton.h"
#include "store/probemodeblock.h"
#include "store/wavefile.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QToolBar>
#include <memory>

namespace {
constexpr unsigned kReplaySliderCommand = 135;
} // namespace

void CMainFrame::CreateWaveCommands()
{
    m_dispatch.SetHandler(ID_RECORD_WAVE, [this] { OnRecordWave(); });
    m_dispatch.SetHandler(ID_REPLAY_WAVE, [this] { OnReplayWave(); });
    m_dispatch.SetHandler(ID_PAUSE_WAVE, [this] { OnPauseWave(); });
    m_dispatch.SetHandler(ID_STOP_WAVE, [this] { OnStopWave(); });
}

void CMainFrame::SendToPane(const char* pane, unsigned msg)
{
    SendKoraMessage(findChild<QWidget*>(QString::fromLatin1(pane)), msg);
}

void CMainFrame::OnRecordWave()
{
    auto stop = [this] {
        m_bRecordingWave = 0;
        m_app.m_fileWaveRecord.Close();
        m_app.m_bWaveRecording = 0;
        m_app.m_strWaveRecordPath.clear();
    };
    if (m_bRecordingWave == 1) {
        stop();
        return;
    }
    FileDialogRequest request;
    request.Save = true; // a new name is what a recording asks for
    request.StartFolder = m_app.m_dataRoot.Wave(QString());
    request.Filter = Text("波形数据文件 (*.mft)", "Wave data files (*.mft)");
    request.DefaultSuffix = QStringLiteral("mft");
    m_bRecordingWave = 1;
    const std::optional<QString> path = m_app.FileChooser().Choose(request);
    if (!path) {
        stop();
        return;
    }
    const PressureParams pressure = m_app.GetPressureParams();
    const auto header = EncodeWaveHeader(ProbeModeBlock{m_app.m_decodeSettings, m_app.m_seqTables}, pressure,
                                         m_app.m_systemSettings, m_app.m_waveScale);
    // Lines follow the header at once, each written whole as it comes.
    if (!m_app.m_fileWaveRecord.Open(*path, BinaryFile::Mode::CreateReplace) || !m_app.m_fileWaveRecord.Append(header) ||
        !m_app.m_fileWaveRecord.Flush()) {
        stop();
        m_app.ShowMessage({QStringLiteral("无法创建波形文件%1！").arg(*path),
                           QStringLiteral("Can not create the wave file %1!").arg(*path)},
                          MessageKind::Error);
        return;
    }
    m_app.m_bWaveRecording = 1;
    m_app.m_strWaveRecordPath = *path;
}

void CMainFrame::OnReplayWave()
{
    FileDialogRequest request;
    request.Save = false; // an open dialog: the file must be there
    request.Filter = Text("波形数据文件 (*.mft)", "Wave data files (*.mft)");
    request.DefaultSuffix = QStringLiteral("mft");
    const std::optional<QString> path = m_app.FileChooser().Choose(request);
    if (!path)
        return;
    if (QFileInfo(*path).size() > kReadInPlaceBytes)
        IndexWaveThenReplay(*path);
    else
        StartReplay(*path);
}

void CMainFrame::IndexWaveThenReplay(const QString& path)
{
    const ReadProgressDialog shown =
        OpenReadProgress(this, QStringLiteral("WaveIndexProgress"), Text("波形回放", "Wave Replay"),
                         Text("正在读取波形文件……", "Reading the wave file..."), Text("取消", "Cancel"));
    QProgressDialog* dialog = shown.dialog;
    QProgressBar* bar = shown.bar;
    using Index = std::shared_ptr<WaveLineIndex>;
    QFuture<Index> read = ReadInBackground<Index>(
        dialog,
        [path](const ReadProgress& progress) {
            auto index = std::make_shared<WaveLineIndex>();
            index->Build(path, progress);
            return index;
        },
        [bar](int share) { bar->setValue(share); },
        [this, dialog, path](Index index) {
            CloseReadProgress(dialog);
            m_app.m_waveLineIndex = std::move(*index);
            StartReplay(path);
        },
        [this, dialog](const BilingualText& message) {
            CloseReadProgress(dialog);
            ShowReadFailed(m_app, message);
        });
    connect(dialog, &QProgressDialog::canceled, dialog, [dialog, read]() mutable {
        read.cancel();
        CloseReadProgress(dialog);
    });
}

void CMainFrame::StartReplay(const QString& path)
{
    // A file that is no wave file changes no setting, and is said as such, not as
    // the job data file's sections its bytes would be read as.
    if (const auto problem = WaveReplayFileProblem(path)) {
        m_nReplayLine = 0;
        m_app.ShowMessage(*problem);
        return;
    }
    // Counted first: a file without data lines changes no setting. An index
    // built on a worker for this file is current and gives the count at once.
    const long count = m_app.ReadWaveSampleLine(path, kWaveCountLine, nullptr);
    if (count <= 0) {
        m_nReplayLine = 0;
        const BilingualText noData{QStringLiteral("文件没有数据!"), QStringLiteral("No data in this file!")};
        // A file that could not be read (a folder, FIFO, no permission) is said as such.
        m_app.ShowMessage(count < 0 ? CannotOpenFileText(path, noData) : noData);
        return;
    }
    m_bReplaying = 1;
    m_bReplayStarted = 1;
    m_bReplayPaused = 0;
    m_app.m_bWaveReplaying = 1;
    m_app.m_strWaveReplayPath = path;
    m_app.LoadWaveDecodeSettings(path, &m_app.m_decodeSettings, &m_app.m_seqTables);
    m_app.LoadWavePressureParams(path);
    m_app.LoadWaveSystemSettings(path);
    m_app.LoadWaveWorkSettings(path);
    SendKoraMessage<WM_WAVE_SCALE>(m_pDiagram, &m_app.m_waveScale);
    m_nReplayLineCount = static_cast<int>(count);
    m_nReplayLine = 0;

    auto* slider = new CBCGPSliderButton(kReplaySliderCommand, 0, 0, this);
    slider->setObjectName(QString::number(kReplaySliderCommand));
    slider->SetRange(0, 100);
    connect(slider, &CBCGPSliderButton::Command, this, [this] { OnReplaySlider(); });
    m_wndToolBar->insertAction(Command(ID_APP_ABOUT), slider);
    m_pReplaySlider = slider;
    m_timers->Start(kReplayTimer, kReplayPeriodMs);
}

void CMainFrame::OnReplayStep()
{
    if (m_nReplayLine >= m_nReplayLineCount) {
        EndReplay(false);
        return;
    }
    const int k = m_nReplayLine;
    float values[kWaveSamplesPerLine] = {};
    m_app.ReadWaveSampleLine(m_app.m_strWaveReplayPath, k + 1, values);
    const int percent = static_cast<int>(static_cast<double>(k) / m_nReplayLineCount * 100.0);
    if (percent > 0)
        if (auto* slider = qobject_cast<CBCGPSliderButton*>(m_pReplaySlider.data()))
            slider->SetValue(percent, false);
    SendKoraMessage<WM_REPLAY_SAMPLES>(m_pDiagram, values, k);
    m_nReplayLine = k + 1;
}

void CMainFrame::EndReplay(bool stopped)
{
    m_timers->Kill(kReplayTimer);
    m_bReplaying = 0;
    m_bReplayStarted = 0;
    m_nReplayLine = 0;
    if (stopped) {
        m_bReplayPaused = 0;
        m_app.m_bWaveReplaying = 0;
    }
    if (m_pReplaySlider) {
        m_wndToolBar->removeAction(m_pReplaySlider);
        delete m_pReplaySlider.data(); // released with the replay (never from its own signal)
    }
    if (stopped)
        SendKoraMessage(m_pDiagram, WM_RESET_WAVE);
    else
        m_pDiagram->ResetDisplay();
    SendToPane("pane:0,0", WM_RESET_DISPLAYS);
    SendToPane("pane:0,2", WM_RESET_DISPLAYS);
    SendToPane("pane:0,3", WM_CLEAR_DECODED_LISTS);
    m_app.LoadDecodeSettings(&m_app.m_decodeSettings, &m_app.m_seqTables);
    m_app.LoadPressureParams();
    m_app.LoadSystemSettings();
    m_app.m_waveScale = WaveScale{400.0f, -20.0f, 181.0f};
    SendKoraMessage<WM_WAVE_SCALE>(m_pDiagram, &m_app.m_waveScale);
    UpdateCommandUI();
    // Said once the replay is over, not line by line while it runs.
    if (const long bad = m_app.m_waveLineIndex.BadLines(); bad > 0)
        m_app.ShowMessage({QStringLiteral("波形文件中有%1行含有非数字的数据，这些值按0回放。").arg(bad),
                           QStringLiteral("%1 lines of the wave file held values that are no numbers; they were "
                                          "replayed as 0.")
                               .arg(bad)});
}

void CMainFrame::OnPauseWave()
{
    if (m_bReplayPaused == 0) {
        m_bReplayPaused = 1;
        m_timers->Kill(kReplayTimer);
    } else {
        m_bReplayPaused = 0;
        m_timers->Start(kReplayTimer, kReplayPeriodMs);
    }
}

void CMainFrame::OnStopWave()
{
    EndReplay(true);
}

void CMainFrame::OnReplaySlider()
{
    if (m_bReplayStarted != 1)
        return;
    m_timers->Kill(kReplayTimer);
    // The replay waits while the thumb is held.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton)
        return;
    const int v = CBCGPSliderButton::GetPos(kReplaySliderCommand);
    m_nReplayLine = static_cast<int>(v / 100.0 * m_nReplayLineCount);
    m_pDiagram->ResetDisplay();
    // A seek resumes a paused replay: the pause command must say so.
    m_bReplayPaused = 0;
    m_timers->Start(kReplayTimer, kReplayPeriodMs);
    UpdateCommandUI();
}
