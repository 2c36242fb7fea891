#pragma once
// Dialog 190 "解码数据记录": the decoded-value log com_dat/DeCode.dat, counted
// when the dialog is made and read a page at a time as the list shows it,
// listed in eight columns (1159) and exported as a text report (1157). A long
// export runs in the background with its progress and Cancel. Modal, opened by
// the frame's command 32895.
#include "probe/decodedview.h"
#include "store/storestatus.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QFuture>

class CKoraApp;
class QLabel;
class QTableView;

// The list as a table model over the log's pages: cells are read and
// formatted only when the view asks.
class DecodedRecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DecodedRecordModel(int language, QObject* parent = nullptr);
    DecodedLogPages::Opened Open(const QString& path);
    void Close();
    const QString& Path() const { return m_pages.Path(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int m_language;
    mutable DecodedLogPages m_pages; // a cell read moves the page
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
  void ShowExported(const StoreStatus& status);

  CKoraApp& m_app;
  QLabel* m_title = nullptr;    // 1155
  QTableView* m_grid = nullptr; // 1159
  DecodedRecordModel* m_model = nullptr;
  QFuture<StoreStatus> m_export; // running while its progress shows
};
