/*
 * Registers with the main frame the makers that build each probe service dialog on demand. Each
 * maker captures the application by reference, so the application must outlive the frame's use of
 * them; the work-settings maker also gives its dialog the view and the close callback before
 * returning it.
 */
#include "probe/ui/probewindows.h"
#include "mainframe/ui/mainfrm.h"
#include "probe/ui/dialog_workset.h"
#include "probe/ui/probeservicedialogs.h"

void InstallProbeWindows(CMainFrame& frame, CKoraApp& app)
{
    CMainFrame::ServiceWindowMakers makers;
    makers.probeClock = [&app](QWidget* parent) { return new CDialog_TimeJY(app, parent); };
    makers.flowTest = [&app](QWidget* parent) { return new CDialog_LiuLiangTest(app, parent); };
    makers.probeInfo = [&app](QWidget* parent) { return new DisplayTginfo(app, parent); };
    makers.workSettings = [&app](QWidget* parent, QObject* view, std::function<void()> onClosed) {
        auto* dialog = new CDialog_WorkSet(app, parent);
        dialog->SetViewWnd(view);
        dialog->SetOnClosed(std::move(onClosed));
        return dialog;
    };
    frame.SetServiceWindows(std::move(makers));
}
