#pragma once
// The four status-bar panes the decode driver writes after every block; the
// main frame implements them (pane texts are shown as given).
#include <QString>

class IDecodeStatusSink
{
  public:
    virtual void SetSyncText(const QString& text) = 0;
    // n < 0 shows the pane's "none" text.
    virtual void SetPulseCount(int n) = 0;
    virtual void SetPulseDecodeText(const QString& text) = 0;
    virtual void SetSequenceText(const QString& text) = 0;

  protected:
    ~IDecodeStatusSink() = default;
};
