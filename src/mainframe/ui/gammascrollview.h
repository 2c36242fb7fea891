#pragma once
// Stand-in for the gamma curve until its view is built.
#include "mainframe/ui/standinview.h"

class CGAMMAScrollView : public StandInView
{
    Q_OBJECT
  public:
    Q_INVOKABLE explicit CGAMMAScrollView(QWidget* parent = nullptr) : StandInView(parent) {}
};
