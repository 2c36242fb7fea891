#pragma once
// Dialog 211 "设置导出文件格式": the separator of the multi-point text export,
// comma (the default) or space. Modal, asked before the file dialog.
#include "probe/historyexport.h"

#include <QDialog>

class CKoraApp;
class QRadioButton;

class CMultiPointDataExport : public QDialog {
    Q_OBJECT
public:
    explicit CMultiPointDataExport(CKoraApp& app, QWidget* parent = nullptr);

    // The radio value: 0 comma, 1 space; read back when the dialog closes with OK.
    int m_nSeparator = 0;
    PointSeparator Separator() const { return static_cast<PointSeparator>(m_nSeparator); }

    void accept() override;

private:
    QRadioButton* m_comma = nullptr; // 1092
    QRadioButton* m_space = nullptr; // 1093
};
