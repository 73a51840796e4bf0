#pragma once
// The payment list's toolbar, as the main window and the contract form both
// show it: 增加, 编辑, 删除, 刷新, 高级查询 and the 设置 menu (设置查询,
// 设置表格). Its owner connects the commands and may add to 设置 or after it.

#include <QToolBar>

class QAction;
class QMenu;

class PaymentToolBar : public QToolBar {
    Q_OBJECT
public:
    PaymentToolBar(const QString &objectName, QWidget *parent);

    QAction *insertCommand() const { return m_insert; }                 // actTrdInset
    QAction *editCommand() const { return m_edit; }                     // actTrdEdit
    QAction *deleteCommand() const { return m_delete; }                 // actTrdDelete
    QAction *refreshCommand() const { return m_refresh; }               // actTrdRefresh
    QAction *advancedSearchCommand() const { return m_advancedSearch; } // actTrdAdvSeach
    QMenu *settingsMenu() const { return m_settings; }                 // mnuTrdSet
    QAction *setSearchCommand() const { return m_setSearch; }           // actTrdSetSeach
    QAction *setGridCommand() const { return m_setGrid; }               // actTrdSetGrid

    // Adds a command whose button opens its menu at once.
    void addMenuButton(QAction *holder);

private:
    QAction *m_insert;
    QAction *m_edit;
    QAction *m_delete;
    QAction *m_refresh;
    QAction *m_advancedSearch;
    QMenu *m_settings;
    QAction *m_setSearch;
    QAction *m_setGrid;
};
