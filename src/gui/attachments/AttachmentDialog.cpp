/*
 * Builds one attachment dialog whose fields build creates and one of two constructors fills: from
 * a file on disk for adding, or from a stored row read through AttachmentStore for editing. The
 * editing constructor keeps the Db pointer, id and row version, and save uses the presence of the
 * Db to choose between writing title and remark through the store and simply accepting. On a
 * conflict with another user's change, save shows their title and remark, takes the newer version
 * and stays open, so the next 确认 writes against that version.
 */
#include "attachments/AttachmentDialog.h"

#include "app/Prompts.h"
#include "app/ObjectNames.h"
#include "attachments/AttachmentPaths.h"
#include "attachments/AttachmentStore.h"
#include "data/Db.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
QLineEdit *readOnlyEdit(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    // Shown in the menu colour, so it reads as information, not input.
    QPalette pal = edit->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    edit->setPalette(pal);
    return edit;
}

// The label's mnemonic moves focus to buddy.
QLabel *buddyLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}
} // namespace

AttachmentDialog::AttachmentDialog(const QString &path, QWidget *parent) : QDialog(parent)
{
    build();
    // An empty path leaves every field blank, the title included.
    if (path.isEmpty())
        return;
    const QString fileName = QFileInfo(path).fileName();
    // A relative path is shown resolved against the current directory, with native separators.
    m_path->setText(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    // Only a proposal: the caller reads whatever title is in the field after 确认.
    m_title->setText(AttachmentPaths::title(fileName));
    m_type->setText(AttachmentPaths::extension(fileName));
    m_size->setText(AttachmentPaths::fileSizeText(path));
}

// Only this constructor sets m_db, which makes save write to the book.
AttachmentDialog::AttachmentDialog(Db &db, qint64 id, QWidget *parent) : QDialog(parent), m_db(&db), m_id(id)
{
    build();
    // A failed read shows a message and leaves the fields empty; a missing row leaves them empty
    // silently, with m_version at its default.
    try {
        if (const auto record = AttachmentStore(db).load(id)) {
            m_title->setText(record->title);
            m_type->setText(record->exName);
            m_size->setText(record->fileSize);
            m_remark->setPlainText(record->remark);
            // The path field stays empty for an attachment stored in the book; otherwise it shows
            // the stored name.
            m_path->setText(record->storedInBook() ? QString() : record->name);
            // Kept for save, which passes it to updateText so a change by another user since this
            // read is refused.
            m_version = record->version;
        }
    } catch (const DbError &e) {
        Prompts::current().error(u"附件不能读取：%1"_s.arg(e.message()));
    }
}

QString AttachmentDialog::rereadAdvice()
{
    return u"窗口中现在是其他用户保存的标题和备注；要修改，请重新输入后点击“确认”。"_s;
}

void AttachmentDialog::build()
{
    setObjectName(ObjectNames::TFAttachment);
    setWindowTitle(u"附件"_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_path = readOnlyEdit(ObjectNames::edtPath, this);
    m_type = readOnlyEdit(ObjectNames::edtExName, this);
    m_size = readOnlyEdit(ObjectNames::edtFileSize, this);
    m_title = new QLineEdit(this);
    m_title->setObjectName(ObjectNames::edtTitle);
    m_title->setMaxLength(250);
    m_remark = new QPlainTextEdit(this);
    m_remark->setObjectName(ObjectNames::mmoRemark);
    // Tab moves focus instead of inserting a tab, so the remark can be left by keyboard.
    m_remark->setTabChangesFocus(true);
    m_remark->setAccessibleName(u"备注"_s); // QPlainTextEdit is not a QLabel buddy on every style

    auto *grid = new QGridLayout;
    grid->addWidget(buddyLabel(u"路径"_s, m_path, this), 0, 0);
    grid->addWidget(m_path, 0, 1, 1, 3);
    grid->addWidget(buddyLabel(u"类型"_s, m_type, this), 1, 0);
    grid->addWidget(m_type, 1, 1);
    grid->addWidget(buddyLabel(u"大小"_s, m_size, this), 1, 2);
    grid->addWidget(m_size, 1, 3);
    grid->addWidget(buddyLabel(u"标题"_s, m_title, this), 2, 0);
    grid->addWidget(m_title, 2, 1, 1, 3);
    grid->addWidget(buddyLabel(u"备注"_s, m_remark, this), 3, 0, Qt::AlignTop);
    grid->addWidget(m_remark, 3, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    m_ok = new QPushButton(u"确认"_s, this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"取消"_s, this);
    // 确认 goes through save, not accept, so the editing role can stay open after a failure.
    connect(m_ok, &QPushButton::clicked, this, &AttachmentDialog::save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(460, 280);
}

void AttachmentDialog::save()
{
    // Adding role: nothing is written, the dialog accepts and the caller reads title and remark.
    if (m_db) {
        AttachmentResult r;
        try {
            r = AttachmentStore(*m_db).updateText(m_id, title(), remark(), m_version);
        } catch (const ChangedMeanwhileError<AttachmentRecord> &e) {
            // Read again: the user sees what the other user saved and decides anew.
            m_title->setText(e.current().title);
            m_remark->setPlainText(e.current().remark);
            // With the newer version, the next 确认 overwrites the text now shown only if nobody
            // changed it again.
            m_version = e.current().version;
            Prompts::current().warn(e.message() + u'\n' + rereadAdvice(), u"提示"_s);
            return;
        }
        if (!r.ok()) {
            Prompts::current().error(r.error, u"提示"_s);
            return;
        }
    }
    accept();
}

QString AttachmentDialog::title() const { return m_title->text(); }
QString AttachmentDialog::remark() const { return m_remark->toPlainText(); }
QString AttachmentDialog::extension() const { return m_type->text(); }
QString AttachmentDialog::sizeText() const { return m_size->text(); }
