#pragma once
// A pane of the main frame's splitters: a window that receives program
// messages and the frame's initial update. Views are made by their class
// (a Q_INVOKABLE constructor taking the parent), so the frame can swap the
// view of a pane for one of another class; the frame then gives it the model.
#include "base/messages.h"

#include <QWidget>

class CKoraApp;

class KoraView : public QWidget, public KoraMessageTarget
{
    Q_OBJECT
  public:
    explicit KoraView(QWidget* parent = nullptr) : QWidget(parent) {}
    // The frame's initial update of all views: at creation and after every view swap.
    virtual void OnInitialUpdate() {}
    // The model the frame gives each view it makes, before the view's first initial update.
    void SetModel(CKoraApp& app)
    {
        m_pApp = &app;
        OnModelSet();
    }

  protected:
    virtual void OnModelSet() {}
    CKoraApp* m_pApp = nullptr;
};
