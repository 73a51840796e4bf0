#pragma once
// The three lists of the main window and what ties them together: the
// contract list (grdContdb), the payments (grdTradedb, toolbar SpTBXToolbar3)
// and the attachments (grdAttachDB, toolbar bxbarAtt) of the current
// contract. The main window places the widgets; this object fills and follows them.
//
// The current contract is the ID of the contract list's current row. Every
// change of it reloads the payment and attachment lists and re-evaluates
// their commands.
//
// Thread-safety: GUI thread only.

#include "data/ListQuery.h"
#include "views/ColumnSettings.h"
#include "views/ListExport.h"
#include "views/DataGrid.h"
#include "views/AttachmentToolBar.h"
#include "views/PaymentToolBar.h"

#include <QHash>
#include <QObject>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <QToolBar>
#include <QString>

class DataGrid;
class Db;
class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class QWidget;

class ContractLists : public QObject {
    Q_OBJECT
public:
    // The widgets are created as children of parentWidget (the main window
    // puts them where they belong).
    explicit ContractLists(Db &db, QWidget *parentWidget = nullptr);
    ~ContractLists() override;

    DataGrid *contractGrid() const { return m_cont; }   // grdContdb
    DataGrid *tradeGrid() const { return m_trade; }     // grdTradedb
    DataGrid *attachGrid() const { return m_attach; }   // grdAttachDB
    QToolBar *tradeToolBar() const { return m_tradeBar; }   // SpTBXToolbar3
    QToolBar *attachToolBar() const { return m_attachBar; } // bxbarAtt
    // An action by its object name: actContRefresh, actContSetSeach,
    // actContSetGrid, actContFitColumns, actContExportExcel/Html/Text, actTrdInset, actTrdEdit,
    // actTrdDelete, actTrdRefresh, actTrdAdvSeach, actTrdSetSeach,
    // actTrdSetGrid, actTrdFitColumns, actTrdExport, actTrdExportExcel/Html/Text, actAttAdd,
    // actAttRemove, actAttOpen, actAttSaveAs.
    // The list's own action of that object name, or nullptr.
    QAction *action(const QString &objectName) const;
    QAction *contractRefreshAction() const { return m_contRefresh; }   // actContRefresh
    QAction *paymentInsertAction() const { return m_trdInsert; }       // actTrdInset
    QAction *paymentEditAction() const { return m_trdEdit; }           // actTrdEdit
    QAction *paymentDeleteAction() const { return m_trdDelete; }       // actTrdDelete
    QAction *paymentAdvancedSearchAction() const { return m_trdAdvSearch; } // actTrdAdvSeach
    QAction *attachmentAddAction() const { return m_attAdd; }          // actAttAdd
    QAction *attachmentRemoveAction() const { return m_attRemove; }    // actAttRemove
    QAction *attachmentOpenAction() const { return m_attOpen; }        // actAttOpen
    QAction *attachmentSaveAsAction() const { return m_attSaveAs; }    // actAttSaveAs
    // The contract toolbar's "设置" and "导出" submenus.
    QMenu *contractSettingsMenu() const { return m_contSettings; }
    QMenu *contractExportMenu() const { return m_contExport; }
    // "打印..." (preview, then print) and "导出PDF..." of the contract list as shown.
    QAction *contractPrintAction() const { return m_contPrint; } // actPrintList
    QAction *contractPdfAction() const { return m_contPdf; }     // actListPdf

    // openLists: builds the columns of the three lists from the book's
    // VIEWCFG (errors are reported). The lists stay empty until filled.
    void buildColumns();

    // Fills the contract list from the statement, with " ORDER BY " and
    // orderBy (a fixed fragment such as "ContRegDate DESC") when given.
    // Shows the hourglass while it runs. Returns the number of rows loaded
    // (an advanced search filter may show fewer); -1 when the statement
    // failed (said to the user; the list is then empty). The statement
    // becomes the current list statement either way.
    int runContractQuery(const ListQuery &query);
    // The same for a command of the user: the first screen is shown at once
    // and the rest read while the window goes on working. `counted` gets the
    // number runContractQuery returns, once every row is in (at once for a
    // short list); not at all when another statement replaces this one first.
    void showContracts(const ListQuery &query, const std::function<void(int rows)> &counted);
    // The statement that last filled the contract list, without ORDER BY.
    const ListQuery &currentListQuery() const { return m_listQuery; }
    // Sizes the contract list's row indicator for the rows just loaded.
    void adjustIndicatorWidth(int rows);

    QString currentContractId() const;
    // IDs of the selected contracts (at least the current one), in shown order.
    QStringList selectedContractIds() const;

    // Refresh in place: runs the list's statement again and returns to the
    // row that was current (or the nearest one when it is gone), keeping
    // the other selected rows and the scroll position. A list whose cell is
    // being edited is read once the edit is written. A list that was never
    // filled is left alone.
    void refresh();           // contract list (actContRefresh)
    // A contract just saved: its row joins the list without a reload and
    // becomes the current row (the lower lists follow it). A list never
    // filled is opened with every contract first.
    void takeInContract(const QString &id);
    // A contract just updated: its row shows the stored values again; the
    // lower lists follow when it is the current contract.
    void rereadContract(const QString &id);
    // Contracts just deleted leave the list without a reload; the row that
    // takes the current row's place becomes current.
    void dropContracts(const QStringList &ids);
    void refreshPayments();   // payment list
    void refreshAttachments(); // attachment list

    void updatePaymentActions();
    void updateAttachmentActions();

signals:
    void currentContractChanged(const QString &id);

private:
    QAction *makeAction(const QString &name, const QString &text);
    // Object names of a list's settings and export menus and their commands.
    struct ListCommandNames {
        QString settingsMenu, setSearch, setGrid, fitColumns;
        QString exportMenu, exportExcel, exportHtml, exportText;
    };
    // 设置: 设置查询 and 设置表格 for the table's settings, and "自动调整列宽" for the list.
    QMenu *makeSettingsMenu(const ListCommandNames &names, const QString &table, DataGrid *list, QWidget *parent);
    void connectSettings(QAction *search, QAction *grid, QAction *fit, const QString &table, DataGrid *list);
    // 导出: one command for each export format of the grid.
    QMenu *makeExportMenu(const ListCommandNames &names, DataGrid *grid, QWidget *parent);
    void onContractRowChanged(int row);
    void setCurrentContract(const QString &id);
    void followContract(const QString &id);
    void loadLowerList(DataGrid *grid, const ListQuery &query);
    void refreshGrid(DataGrid *grid, bool followKey);
    void exportGrid(DataGrid *grid, ExportFormat format);
    // The list's caption as the main window's tabs show it.
    QString listTitle(DataGrid *grid) const;
    void showSettings(const QString &table, ColumnSettings::Mode mode);
    QWidget *dialogParent() const;

    Db &m_db;
    QWidget *m_parent;
    // Guarded: the window that holds them may delete them first.
    QPointer<DataGrid> m_cont;
    QPointer<DataGrid> m_trade;
    QPointer<DataGrid> m_attach;
    QPointer<PaymentToolBar> m_tradeBar;
    QPointer<AttachmentToolBar> m_attachBar;
    QString m_currentId; // the contract the lower lists show
    QMenu *m_contSettings;
    QMenu *m_contExport;
    QMenu *m_tradeSettings;
    QMenu *m_tradeExport;
    ListQuery m_listQuery;
    bool m_holdCurrent = false;
    std::function<void(int rows)> m_counted; // of the load in steps now running
    QHash<QString, QAction *> m_actions;
    QAction *m_contRefresh = nullptr;
    QAction *m_contPrint = nullptr;
    QAction *m_contPdf = nullptr;
    QAction *m_trdInsert = nullptr;
    QAction *m_trdEdit = nullptr;
    QAction *m_trdDelete = nullptr;
    QAction *m_trdExport = nullptr;
    QAction *m_trdAdvSearch = nullptr;
    QAction *m_attAdd = nullptr;
    QAction *m_attRemove = nullptr;
    QAction *m_attOpen = nullptr;
    QAction *m_attSaveAs = nullptr;
};
