#pragma once
// "更新提示" (TFupgrade): the newer version and its notes, with the way to
// switch notices off, to open the download page and to update at once.
// Created for one notice; GUI thread only.

#include "update/UpdateReply.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class UpdateNoticeDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateNoticeDialog(const UpdateReply &reply, QWidget *parent = nullptr);

    QPlainTextEdit *notesBox() const { return m_notes; }

protected:
    void showEvent(QShowEvent *event) override;

signals:
    // "立即更新(&D)"
    void upgradeRequested();

private:
    void visitUpdatePage();
    void noMorePromptToggled(bool checked);

    UpdateReply m_reply;
    QPlainTextEdit *m_notes = nullptr;
    QCheckBox *m_noMore = nullptr;
};
