#pragma once
// The part of the application model that the link and its reply handlers read
// and write: device presence, the transmit cycle, the probe's identity and the
// settings that requests carry. The application object derives from it, so the
// members keep their names there (theApp.m_nSendState). User-interface thread only.
//
// The members that every start sets back live in groups whose initialisers are
// their start values; the model's reset assigns default-built groups.
#include "base/defaulttables.h"
#include "base/records.h"
#include "decode/compensationblock.h"
#include "decode/decodemodel.h"
#include "link/commandframes.h"
#include "link/sendstate.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <array>

struct LinkRunState {
    // --- Probe configuration as read from the probe ---
    int m_nActiveLayout = 0;            // 0/1 preset of the directional/survey page, 2 user
    int m_nRecordDelayMinutes = 0;
    int m_nRecordInterval = 0;          // s
    int m_bCompensationLoaded = 0;
    int m_bGammaCalibRead = 0;
    QString m_strProbeNumber;
    QString m_strProbeCalibDate;
    QString m_strGammaProbeNumber = QStringLiteral("0"); // job file 0x2C00, kept as an integer
    QString m_strGammaProbeNumberRead; // the probe's own number text, as its last calibration-information answer gave it
    QString m_strGammaCalibDate;
    QString m_strRealTimeStatusText;    // a refused enciphered gamma field, for the status bar

    // --- Devices and the transmit cycle ---
    QString m_strPortName = QStringLiteral("COM1"); // "COM1".."COM8" or "USB"
    int m_nSendState = kSendIdle;
    int m_nConnectStep = -1;
    int m_bDirChannelAnswered = 0;
    int m_bDisplayAnswered = 0;
    int m_bProbeAnswered = 0;
    int m_bDirChannelExAnswered = 0;
    int m_bGammaChannelAnswered = 0;
    int m_bDepthUnitAnswered = 0;
    int m_bDirChannelPresent = 0;
    int m_bDisplayPresent = 0;
    int m_bProbePresent = 0;
    int m_bDirChannelExPresent = 0;
    int m_bGammaChannelPresent = 0;
    int m_bDepthUnitPresent = 0;
    int m_bDisplayPresentSaved = 0;
    int m_bLinkTestAnswered = 0;
    int m_bLinkTestRetried = 0;
    int m_nAckWaitMs = 300;
    // Receivers of the driller's display acknowledgements; a closed window reads null.
    QPointer<QObject> m_hDisplayModeAckWnd;
    QPointer<QObject> m_hDisplayMessageAckWnd;
    QPointer<QObject> m_hDisplayClockAckWnd;
    QPointer<QObject> m_hDisplayWorkSetAckWnd;
    QPointer<QObject> m_hDisplayValueAckWnd;
    int m_nDisplayFrameCounter = 0;
    int m_nDisplaySamplesCounter = 0;
    QString m_strDisplayMessage;
    int m_nResendParamId = 0;
    float m_fResendValue = 0.0f;
    int m_nResendCounter = 0; // the counter byte of that value's frame; its resends carry it
    int m_bDisplayValueBusy = 0;
    int m_bDepthRequestBusy = 0;
    int m_nRealTimeType = -1;           // 1..6 once a packet came

    // --- Activity and pump pressure ---
    int m_bSampling = 0;
    int m_bPulseTest = 0;
    double m_dPumpPressureMPa = 0.0;

    int m_nGammaStoreInterval = 12;     // s

    friend bool operator==(const LinkRunState&, const LinkRunState&) = default;
};

// Gamma parameters (section 0x2C00) as a new job file has them; start-up also
// gives them to a job file whose depth section is empty.
struct NewJobGamma {
    float m_fGammaCalibration = GammaCoefficients{}.Calibration; // API per count
    float m_fGammaScaleDiv = GammaCoefficients{}.ScaleDiv;
    float m_fGammaScaleMul = GammaCoefficients{}.ScaleMul;
    int m_nGammaBase = 0;
    float m_fGammaSensorOffset = 0.0f;  // m
    int m_nGammaSampleInterval = 16;    // s
    int m_nGammaDelayMinutes = 60;

    friend bool operator==(const NewJobGamma&, const NewJobGamma&) = default;
};

struct LinkModel : DecodeModel, LinkRunState, NewJobGamma {
    CompensationBlock m_compensationBlock; // all zero; cleared when the link is disconnected
    std::array<SequenceTable, 3> m_seqTablesSaved{}; // copy of the tables as last set
    // m_phPort, m_pdwBytesWritten, m_pOverlapped: the link's frame writer stands in for them
    CCommandFrames* m_pCommandFrames = &g_commandFrames; // the one frame table
    ClockFields m_pcClock;              // the PC clock as a clock dialog last copied it

    // Shows a notice through the model's messenger; the reply handlers tell the
    // engineer this way about an answer they refuse.
    virtual void ShowMessage(const BilingualText& text, MessageKind kind = MessageKind::Info,
                             const QString& caption = DefaultMessageCaption()) = 0;

protected:
    ~LinkModel() = default;
};
