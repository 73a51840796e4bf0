#pragma once
// The attachment commands of one window's attachment list: "添加",
// "打开", "另存为", "删除" and the edit of title and remark. The main
// window and the contract form each make one for their own list and
// contract; after a command that changed the list it emits listChanged
// and the window reloads the list and its command states.
//
// Every message goes through Prompts. GUI thread only.

#include "attachments/AttachmentMode.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class DataGrid;
class QAction;
class Db;
class QWidget;

class AttachmentCommands : public QObject {
    Q_OBJECT
public:
    // contractId: the contract the list belongs to (read at each command).
    // list: the window's attachment grid. parent: dialogs' parent and owner.
    AttachmentCommands(Db &db, std::function<QString()> contractId, DataGrid *list, QWidget *parent);

    // The storage mode of the next attachment, for the whole run.
    static AttachmentMode storageMode();
    static void setStorageMode(AttachmentMode mode);

    // Runs the commands from a window's actions ("添加", "删除", "打开",
    // "另存为"); any may be null.
    void connectActions(QAction *add, QAction *remove, QAction *open, QAction *saveAs);
    // Double click on the list edits the current attachment (main window only).
    void editOnDoubleClick();

    // Paths of the copies this window extracted to open them.
    const QStringList &extractedCopies() const { return m_extracted; }

public slots:
    // "添加": choose a file, the mode (when asked), title and remark; add.
    void add();
    void open();   // "打开"
    void saveAs(); // "另存为"
    void remove(); // "删除"
    void edit();   // double click: title and remark

signals:
    void listChanged();
    // A copy of an attachment stored in the book was written to open it.
    void copyExtracted(const QString &path);

private:
    // The current row's ID; 0 after a message when the command must stop.
    qint64 singleCurrentId();
    int timedSeconds() const;

    Db &m_db;
    std::function<QString()> m_contractId;
    QPointer<DataGrid> m_list;
    QWidget *m_parent;
    QStringList m_extracted;
};
