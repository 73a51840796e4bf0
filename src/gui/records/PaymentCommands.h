#pragma once
// The payment commands over one payment list (the main window's or the
// contract form's): "增加", "编辑", "删除" and "刷新". The owner enables
// the actions; listChanged says when the list's rows changed: one added,
// saved or deleted, or the list read again.
//
// Thread-safety: GUI thread only.

#include <QObject>
#include <QString>

class DataGrid;
class Db;
class QWidget;

class PaymentCommands : public QObject {
    Q_OBJECT
public:
    PaymentCommands(Db &db, DataGrid *grid, QWidget *dialogParent);

    // Loads the payments of the contract into the list.
    void load(const QString &contractId);

public slots:
    // The payment form in new mode for the contract; the list is read again after.
    void insertPayment(const QString &contractId);
    // The payment form in edit mode for the current payment row.
    void editPayment();
    // Deletes the selected payments after a question.
    void deletePayments();
    // Refresh in place of the list.
    void refresh();

signals:
    void listChanged();

private:
    Db &m_db;
    DataGrid *m_grid;
    QWidget *m_parent;
};
