#pragma once
// Stand-in for the gamma data list (the dial pane in gamma mode) until its view is built.
#include "mainframe/ui/standinview.h"

class CGAMMALIST : public StandInView
{
    Q_OBJECT
  public:
    Q_INVOKABLE explicit CGAMMALIST(QWidget* parent = nullptr) : StandInView(parent) {}
};
