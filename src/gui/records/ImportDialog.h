#pragma once
// "导入合同": the chosen file's sheet, which of its columns become which
// field of the contract, the first rows as they will be stored (each with
// the reason it would be refused), and what to do with a contract number
// already in the book. 导入 writes on a thread of its own, with a
// progress bar that can cancel; a refused row keeps the dialog open with
// nothing written.
//
// Thread-safety: GUI thread only.

#include "records/ContractImport.h"

#include <QDialog>
#include <functional>
#include <optional>

class Db;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    ImportDialog(Db &db, QWidget *parent = nullptr);
    ~ImportDialog() override;

    // Reads the file's sheets and the first sheet's header; false with
    // `error` (a Chinese sentence) when it cannot be read.
    bool openFile(const QString &path, QString *error);
    // What the accepted import wrote.
    const ImportSummary &summary() const { return m_summary; }

    // The mapping the table shows, one entry per column of the sheet.
    QList<int> mapping() const;

    // Runs at each progress report of a running import, on the import's
    // thread with its transaction open, as another user's change followed
    // meanwhile would (tests).
    void setProgressHook(std::function<void()> hook) { m_progressHook = std::move(hook); }

private slots:
    void sheetChosen(int index);
    void fieldChosen(int column);
    void startImport();

private:
    void fillMapping();
    void fillPreview();

    Db &m_db;
    ContractImport m_import;
    std::function<void()> m_progressHook;
    ImportSummary m_summary;
    QLabel *m_file = nullptr;
    QComboBox *m_sheet = nullptr;
    QTableWidget *m_mapping = nullptr;
    QTableWidget *m_preview = nullptr;
    QLabel *m_missing = nullptr;
    QComboBox *m_existing = nullptr;
    QCheckBox *m_skipRefused = nullptr;
    QPushButton *m_ok = nullptr;
    bool m_filling = false;
};
