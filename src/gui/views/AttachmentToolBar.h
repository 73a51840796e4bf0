#pragma once
// The attachment list's toolbar, as the main window and the contract form
// both show it: 添加, 删除, 打开 and 另存为, each with its text beside the
// picture. Its owner connects the commands.

#include <QToolBar>

class QAction;

class AttachmentToolBar : public QToolBar {
    Q_OBJECT
public:
    AttachmentToolBar(const QString &objectName, QWidget *parent);

    QAction *addCommand() const { return m_add; }       // actAttAdd
    QAction *removeCommand() const { return m_remove; } // actAttRemove
    QAction *openCommand() const { return m_open; }     // actAttOpen
    QAction *saveAsCommand() const { return m_saveAs; } // actAttSaveAs

private:
    QAction *m_add;
    QAction *m_remove;
    QAction *m_open;
    QAction *m_saveAs;
};
