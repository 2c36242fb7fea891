#pragma once
// The decoded-data pane's tab control: its two tabs, and below the tab strip
// the latest real-time survey as rows of label and value, drawn whole into an
// image of its own while the pane's lists are hidden.
#include "decode/surveyrecord.h"
#include "mainframe/surveypanel.h"

#include <QImage>
#include <QStringList>
#include <QTabWidget>

class CKoraApp;

class CMyTab : public QTabWidget {
    Q_OBJECT
public:
    explicit CMyTab(CKoraApp& app, QWidget* parent = nullptr);

    // Draws the rows of the model's packet type for the record (corrected in
    // place) when m_bHasData is 1; wParam is not used.
    void DrawSurveyData(quintptr wParam, SurveyRecord* record);
    // The rows last drawn, "label<TAB>value", for scripts.
    Q_INVOKABLE QStringList DumpRows() const;
    const QImage& Panel() const { return m_image; }

    int m_bHasData = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CKoraApp& m_app;
    QImage m_image;
    std::vector<SurveyPanelRow> m_rows;
};
