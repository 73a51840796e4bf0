#pragma once
// The attachment commands of one window's attachment list: "添加",
// "打开", "另存为", "删除" and the edit of title and remark. The main
// window and the contract form each make one for their own list and
// contract; after a command that changed the list it emits listChanged
// and the window reloads the list and its command states. Files dropped
// on the list from a file manager are added as "添加" adds a chosen one.
//
// Every message goes through Prompts. GUI thread only.

#include "attachments/AttachmentMode.h"
#include "data/Db.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class DataGrid;
class QAction;
class AttachmentStore;
class QMimeData;
class QWidget;

class AttachmentCommands : public QObject {
    Q_OBJECT
public:
    // contractId: the contract the list belongs to (read at each command).
    // list: the window's attachment grid. parent: dialogs' parent and owner.
    AttachmentCommands(Db &db, std::function<QString()> contractId, DataGrid *list, QWidget *parent);

    // The storage mode of the next attachment, for the whole run: one for
    // file books, one for server books (each starts as its kind's default).
    static AttachmentMode storageMode(bool serverBook = false);
    static void setStorageMode(AttachmentMode mode, bool serverBook = false);

    // Runs the commands from a window's actions ("添加", "删除", "打开",
    // "另存为"); any may be null.
    void connectActions(QAction *add, QAction *remove, QAction *open, QAction *saveAs);
    // Double click on the list edits the current attachment (main window only).
    void editOnDoubleClick();
    // Takes files dropped on the list while add ("添加") is enabled; no drop
    // cursor otherwise. beforeAdding, when given, runs first and may stop
    // the adding (the contract form saves a new contract first).
    void acceptDroppedFiles(QAction *add, std::function<bool()> beforeAdding = {});

    // Adds the files as "添加" adds a chosen one: the storage mode is asked
    // once for all of them; a single file goes through the attachment
    // dialog, several take their default titles. A file that fails is said
    // and the others are added.
    void addFiles(const QStringList &paths);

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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The contract to add to; empty (after a message when there is none)
    // when adding must stop.
    QString contractForAdding();
    void addTo(const QString &contId, const QStringList &paths);
    bool takesDrop(const QMimeData *mime) const;
    // Runs `job` on a thread and a store of its own (the book opened again
    // in `mode`, read-only for a read-only book), with a progress window
    // whose 取消 interrupts it; `stopped` tells the job 取消 was pressed.
    // True when 取消 was pressed. A connection that cannot be made goes
    // into `errors`.
    bool runAside(const QString &caption, const QString &label, Db::Mode mode,
        const std::function<void(AttachmentStore &, const std::function<bool()> &stopped)> &job, QStringList *errors);
    // The current row's ID; 0 after a message when the command must stop.
    qint64 singleCurrentId();
    int timedSeconds() const;

    Db &m_db;
    std::function<QString()> m_contractId;
    QPointer<DataGrid> m_list;
    QWidget *m_parent;
    QStringList m_extracted;
    QPointer<QAction> m_dropAdd;
    QPointer<QObject> m_dropArea; // the list's viewport
    std::function<bool()> m_beforeDrop;
};
