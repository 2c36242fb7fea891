#pragma once
// Stand-in for the decoded-data pane until its view is built.
#include "mainframe/ui/standinview.h"

class CTest2 : public StandInView
{
    Q_OBJECT
  public:
    Q_INVOKABLE explicit CTest2(QWidget* parent = nullptr) : StandInView(parent) {}
};
