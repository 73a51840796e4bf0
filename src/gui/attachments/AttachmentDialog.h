#pragma once
// The attachment dialog TFAttachment ("附件"). Adding role: shows the
// chosen file's path, type and size, proposes its title and takes a
// remark; "确认" writes nothing, the caller adds. Editing role: shows a
// stored attachment and "确认" saves its title and remark (a failure is
// reported and the dialog stays open; when another user changed the
// attachment since, their title and remark are shown instead). GUI thread
// only.

#include "data/RowVersion.h"

#include <QDialog>

class Db;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class AttachmentDialog : public QDialog {
    Q_OBJECT
public:
    // Adding role for the chosen file.
    AttachmentDialog(const QString &path, QWidget *parent = nullptr);
    // Editing role for the attachment row id of the book.
    AttachmentDialog(Db &db, qint64 id, QWidget *parent = nullptr);

    QString title() const;
    QString remark() const;
    QString extension() const;
    QString sizeText() const;

    QLineEdit *pathEdit() const { return m_path; }
    QLineEdit *typeEdit() const { return m_type; }
    QLineEdit *sizeEdit() const { return m_size; }
    QLineEdit *titleEdit() const { return m_title; }
    QPlainTextEdit *remarkEdit() const { return m_remark; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    // What the refusal of a save over another user's change adds to its message.
    static QString rereadAdvice();

private:
    void build();
    void save();

    Db *m_db = nullptr;
    qint64 m_id = 0;
    RowVersion m_version; // of the row shown (server books)
    QLineEdit *m_path = nullptr;
    QLineEdit *m_type = nullptr;
    QLineEdit *m_size = nullptr;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_remark = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
