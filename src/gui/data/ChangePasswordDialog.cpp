/*
 * Lets the user change or remove the open book's password. The stored password is read once in the
 * constructor; a read failure is kept and later blocks 确定 instead of closing the dialog. On 确定,
 * applyPasswordChange checks and saves, and the outcome picks between closing, a notice with focus
 * moved to the field at fault, or an error.
 */
#include "data/ChangePasswordDialog.h"
#include "app/ObjectNames.h"

#include "app/Prompts.h"
#include "data/Db.h"
#include "data/DialogWidgets.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ChangePasswordDialog::ChangePasswordDialog(Db &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(ObjectNames::TFChangePword);
    setWindowTitle(u"设置密码"_s);
    // A read failure does not stop the dialog from opening; the error is shown when 确定 is pressed.
    try {
        m_kept = readStoredPassword(db);
    } catch (const DbError &e) {
        m_readError = e.message();
    }

    m_old = makeEdit(ObjectNames::edtOPword, true, this);
    m_new1 = makeEdit(ObjectNames::edtPword1, true, this);
    m_new2 = makeEdit(ObjectNames::EdtPword2, true, this);
    m_hint = makeEdit(ObjectNames::edtPhint, false, this);
    m_hint->setText(m_kept.hint);
    // With no password set, there is nothing to confirm, so the old-password field is emptied and
    // disabled. After a read error it stays enabled, since it is unknown whether a password
    // exists.
    if (!m_kept.isSet() && m_readError.isEmpty()) {
        m_old->clear();
        m_old->setEnabled(false);
        QPalette pal = m_old->palette();
        // Painting the base in the button colour makes the disabled field look inactive under any
        // palette.
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        m_old->setPalette(pal);
    }

    const OkCancelRow buttons = makeOkCancelRow(this);

    auto *form = new QFormLayout;
    form->addRow(makeLabel(ObjectNames::Label4, u"原密码："_s, this), m_old);
    form->addRow(makeLabel(ObjectNames::Label5, u"新密码："_s, this), m_new1);
    form->addRow(makeLabel(ObjectNames::Label2, u"确认密码："_s, this), m_new2);
    form->addRow(makeLabel(ObjectNames::Label6, u"密码提示："_s, this), m_hint);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeLabel(ObjectNames::Label1, u"请输入原来的密码"_s, this));
    layout->addLayout(form);
    layout->addWidget(makeLabel(ObjectNames::Label3, u"提示：如果要取消密码保护，\n请将新密码和确认密码框置空。"_s, this));
    layout->addLayout(buttons.layout);

    connect(buttons.ok, &QPushButton::clicked, this, &ChangePasswordDialog::okClicked);
}

void ChangePasswordDialog::okClicked()
{
    // Without the stored password the old one cannot be checked, so nothing is changed and the
    // dialog stays open.
    if (!m_readError.isEmpty()) {
        Prompts::current().fail(
            u"密码没有修改：不能读取文件“%1”中现在的密码，无法核对原密码。"_s.arg(m_db.path()), m_readError);
        return;
    }
    // A disabled old field passes an empty string, not whatever text the field might hold.
    const PasswordChangeResult r = applyPasswordChange(m_db, m_kept, m_old->isEnabled() ? m_old->text() : QString(),
                                                       m_new1->text(), m_new2->text(), m_hint->text());
    // Only Saved closes the dialog; every other outcome leaves it open for another try.
    switch (r.outcome) {
    case PasswordChange::Saved: accept(); break;
    case PasswordChange::Mismatch:
        Prompts::current().inform(r.message);
        m_new1->setFocus();
        break;
    case PasswordChange::WrongOld:
        Prompts::current().inform(r.message);
        m_old->setFocus();
        break;
    case PasswordChange::Failed: Prompts::current().error(r.message); break;
    }
}
