#pragma once
// Stand-in for the pump-pressure gauge until its view is built.
#include "mainframe/ui/standinview.h"

class CpumpView : public StandInView
{
    Q_OBJECT
  public:
    Q_INVOKABLE explicit CpumpView(QWidget* parent = nullptr) : StandInView(parent) {}
};
