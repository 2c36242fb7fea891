#pragma once
// Dialog 190 "解码数据记录": the decoded-value log com_dat/DeCode.dat, read once
// when the dialog is made, listed in eight columns (1159) and exported as a
// text report (1157). Modal, opened by the frame's command 32895.
#include "store/decodelog.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <vector>

class CKoraApp;
class QLabel;
class QTableView;

// The list as a table model: cells are formatted only when the view asks.
class DecodedRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DecodedRecordModel(int language, QObject* parent = nullptr);
    void SetRecords(std::vector<DecodeRecord> records);
    const std::vector<DecodeRecord>& Records() const { return m_records; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int m_language;
    std::vector<DecodeRecord> m_records;
};

class DeCodeDataRecord : public QDialog {
    Q_OBJECT
public:
    explicit DeCodeDataRecord(CKoraApp& app, QWidget* parent = nullptr);

    void OnExport(); // 1157
    DecodedRecordModel& Model() { return *m_model; }

protected:
    void done(int result) override;

private:
    void Load();

    CKoraApp& m_app;
    QLabel* m_title = nullptr;      // 1155
    QTableView* m_grid = nullptr;   // 1159
    DecodedRecordModel* m_model = nullptr;
};
