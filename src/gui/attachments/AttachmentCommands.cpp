/*
 * Carries out the attachment list's commands for one window: adding chosen or dropped files,
 * opening, saving a copy, removing, and editing title and remark. Adding, opening and the write of
 * a saved copy run through runAside, which reopens the book by path on a background thread with
 * its own AttachmentStore; remove, edit and the load before a save use the window's Db directly.
 * Storage modes live in a file-level pair indexed by book kind and shared by every instance, so a
 * mode chosen in one window applies to the next add in any window. Commands that change the list
 * end by emitting listChanged. Drops reach addFiles through a viewport event filter and a queued
 * call.
 */
#include "attachments/AttachmentCommands.h"

#include "app/AppState.h"
#include "app/Prompts.h"
#include "attachments/AttachmentDialog.h"
#include "attachments/AttachmentModeDialog.h"
#include "attachments/AttachmentPaths.h"
#include "attachments/AttachmentStore.h"
#include "attachments/ExtractedCopies.h"
#include "data/Db.h"
#include "notify/BackgroundTask.h"
#include "views/DataGrid.h"
#include "views/DroppedFiles.h"
#include "views/GridModel.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
// By kind of book: [0] file books, [1] server books.
AttachmentMode g_storageModes[2] = {defaultAttachmentMode(false), defaultAttachmentMode(true)};
} // namespace

// m_list and the drop pointers are QPointers, so every later null check also catches a grid or
// action destroyed after construction; m_db is a reference and must outlive this object.
AttachmentCommands::AttachmentCommands(Db &db, std::function<QString()> contractId, DataGrid *list, QWidget *parent)
    : QObject(parent), m_db(db), m_contractId(std::move(contractId)), m_list(list), m_parent(parent)
{ }

// Index 1 for server books, 0 for file books; addTo writes through the same slot when the mode
// dialog is accepted, so this returns the latest choice for that kind.
AttachmentMode AttachmentCommands::storageMode(bool serverBook) { return g_storageModes[serverBook ? 1 : 0]; }
void AttachmentCommands::setStorageMode(AttachmentMode mode, bool serverBook)
{
    g_storageModes[serverBook ? 1 : 0] = mode;
}

void AttachmentCommands::connectActions(QAction *add, QAction *remove, QAction *open, QAction *saveAs)
{
    // A null action is skipped, so a window lacking one of the four commands passes nullptr for
    // it.
    const auto link = [this](QAction *action, void (AttachmentCommands::*slot)()) {
        if (action)
            connect(action, &QAction::triggered, this, slot);
    };
    link(add, &AttachmentCommands::add);
    link(remove, &AttachmentCommands::remove);
    link(open, &AttachmentCommands::open);
    link(saveAs, &AttachmentCommands::saveAs);
}

void AttachmentCommands::editOnDoubleClick()
{
    // Each call adds one more connection, so calling this twice would run edit twice per double
    // click.
    if (m_list)
        connect(m_list, &QAbstractItemView::doubleClicked, this, &AttachmentCommands::edit);
}

// Read from the settings at each message, so a change to dlgCloseTime applies to the next timed
// prompt.
int AttachmentCommands::timedSeconds() const { return appState().settings.dlgCloseTime; }

QString AttachmentCommands::contractForAdding()
{
    // A read-only book stops adding without any message; only a missing contract number is
    // reported.
    if (m_db.isReadOnly())
        return {};
    // A null callback counts as no contract.
    const QString contId = m_contractId ? m_contractId() : QString();
    if (contId.isEmpty())
        Prompts::current().message(
            u"当前记录没有编号，不能添加联系记录"_s, u"提示"_s, PromptIcon::Information, timedSeconds());
    return contId;
}

void AttachmentCommands::add()
{
    const QString contId = contractForAdding();
    if (contId.isEmpty())
        return;
    // An empty path means the file dialog was cancelled.
    const QString path = Prompts::current().openFile(u"打开"_s, QString(), QString());
    if (path.isEmpty())
        return;
    // One path, so addTo always shows the attachment dialog for a chosen file.
    addTo(contId, {path});
}

void AttachmentCommands::addFiles(const QStringList &paths)
{
    // Checked before contractForAdding, so an empty list shows no message about the contract.
    if (paths.isEmpty())
        return;
    const QString contId = contractForAdding();
    if (!contId.isEmpty())
        addTo(contId, paths);
}

void AttachmentCommands::addTo(const QString &contId, const QStringList &paths)
{
    // A book not held in a local file counts as a server book; storage refers into the shared
    // pair, so the assignment below also changes the mode for later adds.
    const bool serverBook = !m_db.isLocalFile();
    AttachmentMode &storage = g_storageModes[serverBook ? 1 : 0];
    if (appState().askAttachMode) {
        // Cancel keeps the mode and still adds.
        if (const auto mode = AttachmentModeDialog::ask(storage, m_parent, serverBook))
            storage = *mode;
    }
    QList<NewAttachment> items;
    // Example: one dropped file gets the dialog and its title and remark; three dropped files get
    // no dialog, each a title from AttachmentPaths::title of its file name and an empty remark.
    if (paths.size() == 1) {
        AttachmentDialog dlg(paths.first(), m_parent);
        if (dlg.exec() != QDialog::Accepted) {
            // Emitted even though nothing was added, so the window reloads its list and command
            // states as after any add.
            emit listChanged();
            return;
        }
        items.append({contId, paths.first(), dlg.title(), dlg.remark(), storage});
    } else {
        // Nobody wants twenty dialogs for twenty dropped files.
        for (const QString &path : paths)
            items.append({contId, path, AttachmentPaths::title(QFileInfo(path).fileName()), QString(), storage});
    }
    // errors gathers both per-file failures from the job and a connection failure, which runAside
    // appends to the same list.
    QStringList errors;
    QStringList warnings;
    const bool cancelled = runAside(
        u"添加附件"_s, u"正在添加附件..."_s, Db::Mode::ReadWrite,
        [&](AttachmentStore &store, const std::function<bool()> &stopped) {
            // Each file on its own: one that fails takes none of the others with it.
            for (const NewAttachment &item : std::as_const(items)) {
                // Checked before each file, so 取消 between files adds no more; files already added
                // stay.
                if (stopped())
                    return;
                const AttachmentResult r = store.add(item);
                if (stopped())
                    return; // the one interrupted was not added
                if (!r.ok())
                    errors << r.error;
                else if (!r.warning.isEmpty())
                    warnings << r.warning;
            }
        },
        &errors);
    Prompts &prompts = Prompts::current();
    // After 取消 every error is dropped, including failures of files tried before it, while their
    // warnings are still shown.
    if (cancelled)
        errors.clear();
    if (!errors.isEmpty())
        prompts.error(errors.join(u'\n'), u"提示"_s);
    if (!warnings.isEmpty())
        prompts.warn(warnings.join(u'\n'), u"提示"_s);
    // Emitted whether all, some or none of the files were added, so a partly added batch appears.
    emit listChanged();
}

void AttachmentCommands::acceptDroppedFiles(QAction *add, std::function<bool()> beforeAdding)
{
    if (!m_list)
        return;
    // Held through QPointer: once the action is destroyed takesDrop refuses every drop.
    m_dropAdd = add;
    m_beforeDrop = std::move(beforeAdding);
    m_dropArea = m_list->viewport();
    m_list->viewport()->setAcceptDrops(true);
    // Item views receive drag events on their viewport, so the filter watches it; m_dropArea keeps
    // it for the comparison in eventFilter.
    m_list->viewport()->installEventFilter(this);
}

bool AttachmentCommands::takesDrop(const QMimeData *mime) const
{
    // The drag cursor follows the window's add state: a drop is taken only while add is enabled
    // and the data holds at least one local file.
    return m_dropAdd && m_dropAdd->isEnabled() && !droppedLocalFiles(mime).isEmpty();
}

bool AttachmentCommands::eventFilter(QObject *watched, QEvent *event)
{
    // Not through m_list: the viewport still gets events while the list is destroyed.
    if (!m_dropArea || watched != m_dropArea)
        return QObject::eventFilter(watched, event);
    // Returning true from every drag branch keeps the view's own drag handling from seeing these
    // events.
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // Refusing both enter and move keeps the no-drop cursor over the whole area for data that
        // will not be taken.
        if (!takesDrop(drag->mimeData()) || !takeAsCopy(drag))
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!takesDrop(drop->mimeData()) || !takeAsCopy(drop)) {
            drop->ignore();
            return true;
        }
        // The questions wait until the file manager has its answer.
        QMetaObject::invokeMethod(this, [this, paths = droppedLocalFiles(drop->mimeData())] {
            // Paths were copied at drop time because the drop event no longer exists when this
            // runs; m_beforeDrop returning false stops the add.
            if (!m_beforeDrop || m_beforeDrop())
                addFiles(paths);
        }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

// Returns 0 to stop: after a message when two or more rows are selected, and silently with no
// list, no open model or no current row; a row whose key converts to 0 is treated like no row.
qint64 AttachmentCommands::singleCurrentId()
{
    if (!m_list)
        return 0;
    if (m_list->selectedRows().size() >= 2) {
        Prompts::current().message(u"请选择单个附件进行操作"_s, QString(), PromptIcon::Information);
        return 0;
    }
    GridModel *model = m_list->gridModel();
    if (!model || !model->isOpen() || m_list->currentRow() < 0)
        return 0;
    return model->keyOf(m_list->currentRow()).toLongLong();
}

bool AttachmentCommands::runAside(const QString &caption, const QString &label, Db::Mode mode,
    const std::function<void(AttachmentStore &, const std::function<bool()> &)> &job, QStringList *errors)
{
    // Only the path and the read-only flag reach the thread; the task opens its own Db there.
    const QString path = m_db.path();
    const bool readOnly = m_db.isReadOnly();
    try {
        // A connection and a thread of their own: a large document sent to
        // or read from a server book leaves the windows served, and 取消
        // interrupts the statement (its transaction rolls back).
        return BackgroundTask::run(m_parent, caption, label, [&](BackgroundTask::Control &control) {
            Db db;
            // A read-only book overrides the requested mode with ReadOnly.
            db.open(path, readOnly ? Db::Mode::ReadOnly : mode);
            // Declared after db, so it ends before db is destroyed; while alive it lets 取消
            // interrupt this connection.
            BackgroundTask::Control::Interruption interruption(control, db);
            AttachmentStore store(db);
            // The job polls control.isCancelled through this callback; open and saveAs ignore it
            // and depend on the interruption alone.
            job(store, [&control] { return control.isCancelled(); });
        });
    } catch (const DbError &e) {
        *errors << Prompts::failureText(u"%1失败。"_s.arg(caption), e.message());
        // A failed connection is not a cancel, so callers go on to show the errors.
        return false;
    }
}

void AttachmentCommands::open()
{
    const qint64 id = singleCurrentId();
    if (id == 0)
        return;
    Prompts &prompts = Prompts::current();
    QString path;
    AttachmentResult r;
    // When load finds no row, r keeps its default, which the check below reads as ok together with
    // an empty record.
    std::optional<AttachmentRecord> record;
    QStringList errors;
    const bool cancelled = runAside(
        u"打开附件"_s, u"正在读取附件..."_s, Db::Mode::ReadOnly,
        [&](AttachmentStore &store, const std::function<bool()> &) {
            try {
                record = store.load(id);
                if (record)
                    r = store.fileToOpen(*record, &path);
            } catch (const DbError &e) {
                // Caught inside the job so the copy bookkeeping below sees a failed r rather than
                // an entry in errors.
                r = AttachmentResult::failure(u"打开失败，附件不能读取：%1"_s.arg(e.message()));
            }
        },
        &errors);
    // A copy written (even when 取消 came too late) is removed with the others.
    if (r.ok() && record && record->storedInBook()) {
        m_extracted << path;
        ExtractedCopies::add(path);
        emit copyExtracted(path);
    }
    if (cancelled)
        return;
    if (!errors.isEmpty()) {
        prompts.error(errors.join(u'\n'), QString());
        return;
    }
    // load found no row: the attachment was removed after the list was read.
    if (r.ok() && !record) {
        prompts.error(u"打开失败，这个附件已经不存在。"_s, QString(), timedSeconds());
        return;
    }
    if (!r.ok()) {
        prompts.error(r.error, QString(), r.timed ? timedSeconds() : 0);
        return;
    }
    // openUrl failing means no program took the file; its path is shown with native separators.
    if (!prompts.openUrl(QUrl::fromLocalFile(path)))
        prompts.error(u"打开失败，没有能打开文件“%1”的程序。"_s.arg(QDir::toNativeSeparators(path)));
}

void AttachmentCommands::saveAs()
{
    const qint64 id = singleCurrentId();
    if (id == 0)
        return;
    Prompts &prompts = Prompts::current();
    std::optional<AttachmentRecord> record;
    try {
        // Loaded on the GUI thread through the window's own Db; only the writing of the file runs
        // aside.
        record = AttachmentStore(m_db).load(id);
    } catch (const DbError &e) {
        prompts.error(u"保存失败，附件不能读取：%1"_s.arg(e.message()));
        return;
    }
    if (!record) {
        prompts.error(u"保存失败，这个附件已经不存在。"_s, QString(), timedSeconds());
        return;
    }
    const QString ext = record->exName;
    // Example: exName ".pdf" gives "*.pdf|*.pdf|*.*|*.*", the matching files first and then all
    // files; an empty extension offers all files only.
    const QString filter = ext.isEmpty() ? u"*.*|*.*"_s : u"*%1|*%1|*.*|*.*"_s.arg(ext);
    // The question about an existing file comes below, once the extension is known.
    QString target = prompts.saveFile(u"另存为"_s, record->title + ext, filter, QString(), OverwriteCheck::ByCaller);
    if (target.isEmpty())
        return;
    // A name typed without any dot gets the stored extension: "report" becomes "report.pdf", while
    // "report.v2" is kept as typed.
    if (!QFileInfo(target).fileName().contains(QLatin1Char('.')))
        target += ext;
    // Declining keeps the existing file and ends the command before anything is written.
    if (QFileInfo::exists(target)
        && !prompts.askYesNo(u"原文件已经存在，是否要覆盖原文件？"_s, QString(), PromptIcon::Question))
        return;
    AttachmentResult r;
    QStringList errors;
    // Written through a temporary file: a stopped copy leaves any old target whole.
    const bool cancelled = runAside(
        u"另存附件"_s, u"正在保存附件..."_s, Db::Mode::ReadOnly,
        [&](AttachmentStore &store, const std::function<bool()> &) { r = store.saveAs(*record, target); }, &errors);
    // After 取消 nothing is reported, whatever r holds.
    if (cancelled)
        return;
    if (!errors.isEmpty())
        prompts.error(errors.join(u'\n'), QString());
    else if (!r.ok())
        prompts.error(r.error, QString(), r.timed ? timedSeconds() : 0);
}

void AttachmentCommands::remove()
{
    // An empty list or a read-only book ends the command without a message.
    if (!m_list || !m_list->gridModel() || m_list->gridModel()->rowCount() == 0 || m_db.isReadOnly())
        return;
    Prompts &prompts = Prompts::current();
    if (!prompts.askYesNo(u"此操作不可恢复,是否要继续?"_s, QString(), PromptIcon::Question, false))
        return;
    QList<qint64> ids;
    // Every selected row goes into one store call; with none selected the store receives an empty
    // list.
    for (const int row : m_list->selectedRows())
        ids << m_list->gridModel()->keyOf(row).toLongLong();
    const AttachmentResult r = AttachmentStore(m_db).remove(ids);
    if (!r.ok())
        prompts.error(r.error, u"提示"_s);
    // Emitted even after a failure, so the list shows what remains.
    emit listChanged();
}

void AttachmentCommands::edit()
{
    // Unlike open, a multiple selection does not stop editing: the current row is used.
    if (!m_list || !m_list->gridModel() || m_list->gridModel()->rowCount() == 0 || m_list->currentRow() < 0)
        return;
    const qint64 id = m_list->gridModel()->keyOf(m_list->currentRow()).toLongLong();
    AttachmentDialog dlg(m_db, id, m_parent);
    if (m_db.isReadOnly()) {
        // Shown for reading: nothing can be saved into a read-only book.
        dlg.titleEdit()->setReadOnly(true);
        dlg.remarkEdit()->setReadOnly(true);
        dlg.okButton()->setEnabled(false);
    }
    // Accepted only after save succeeded, so a reload follows a stored change; on a read-only book
    // only 取消 can close it.
    if (dlg.exec() == QDialog::Accepted)
        emit listChanged();
}
