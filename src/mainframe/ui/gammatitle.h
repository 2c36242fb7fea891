#pragma once
// Stand-in for the title and scale band of the gamma curve until its view is built.
#include "mainframe/ui/standinview.h"

class GammaTitle : public StandInView
{
    Q_OBJECT
  public:
    Q_INVOKABLE explicit GammaTitle(QWidget* parent = nullptr) : StandInView(parent) {}
};
