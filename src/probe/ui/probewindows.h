#pragma once
// Hands the probe's service windows to the main frame's commands.
class CKoraApp;
class CMainFrame;

void InstallProbeWindows(CMainFrame& frame, CKoraApp& app);
