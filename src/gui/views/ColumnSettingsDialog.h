#pragma once
// The column settings dialog: which columns a list hides (Grid, "表格设置")
// or which fields quick search looks at (Search, "查找设置"). A changed box
// is written when the user moves to another row or presses "保存"; "退出"
// drops the change of the current row.

#include "views/ColumnSettings.h"

#include <QDialog>

class DataGrid;
class Db;
class QAction;

class ColumnSettingsDialog : public QDialog {
    Q_OBJECT
public:
    ColumnSettingsDialog(Db &db, const QString &table, ColumnSettings::Mode mode, QWidget *parent = nullptr);

    ColumnSettings *settings() const { return m_settings; }
    DataGrid *grid() const { return m_grid; }
    QAction *saveAction() const { return m_save; }
    QAction *selectAllAction() const { return m_selectAll; }
    QAction *clearAction() const { return m_clear; }
    QAction *exitAction() const { return m_exit; }

    // Reads the rows; false (after reporting the error) when that failed.
    bool load();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void run(const std::function<void()> &step);
    static void warn(const QString &text);

    ColumnSettings *m_settings;
    DataGrid *m_grid;
    QAction *m_save;
    QAction *m_selectAll;
    QAction *m_clear;
    QAction *m_exit;
};

// Shows the dialog modally for the table in the given mode.
void showColumnSettings(Db &db, const QString &table, ColumnSettings::Mode mode, QWidget *parent = nullptr);
