#pragma once
// Stand-in for the orientation dial view until its view is built.
#include "mainframe/ui/standinview.h"

class CShowView : public StandInView
{
    Q_OBJECT
  public:
    Q_INVOKABLE explicit CShowView(QWidget* parent = nullptr) : StandInView(parent) {}
};
