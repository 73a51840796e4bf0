#include "data/TFChangePword.h"

#include "data/Db.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLineEdit *makeEdit(const QString &name, bool secret, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}
} // namespace

TFChangePword::TFChangePword(Db &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(u"TFChangePword"_s);
    setWindowTitle(u"设置密码"_s);
    try {
        m_kept = ReadStoredPassword(db);
    } catch (const DbError &) {
        m_kept = {};
    }

    m_old = makeEdit(u"edtOPword"_s, true, this);
    m_new1 = makeEdit(u"edtPword1"_s, true, this);
    m_new2 = makeEdit(u"EdtPword2"_s, true, this);
    m_hint = makeEdit(u"edtPhint"_s, false, this);
    m_hint->setText(m_kept.hint);
    if (!m_kept.isSet()) {
        m_old->clear();
        m_old->setEnabled(false);
        QPalette pal = m_old->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        m_old->setPalette(pal);
    }

    auto *ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"Button1"_s);
    ok->setDefault(true);
    auto *cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"Button2"_s);
    cancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(makeLabel(u"Label4"_s, u"原密码："_s, this), m_old);
    form->addRow(makeLabel(u"Label5"_s, u"新密码："_s, this), m_new1);
    form->addRow(makeLabel(u"Label2"_s, u"确认密码："_s, this), m_new2);
    form->addRow(makeLabel(u"Label6"_s, u"密码提示："_s, this), m_hint);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeLabel(u"Label1"_s, u"请输入原来的密码"_s, this));
    layout->addLayout(form);
    layout->addWidget(makeLabel(u"Label3"_s, u"提示：如果要取消密码保护，\n请将新密码和确认密码框置空。"_s, this));
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TFChangePword::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFChangePword::okClicked()
{
    switch (ApplyPasswordChange(m_db, m_kept, m_old->isEnabled() ? m_old->text() : QString(), m_new1->text(),
                                m_new2->text(), m_hint->text())) {
    case PasswordChange::Saved: accept(); break;
    case PasswordChange::Mismatch: m_new1->setFocus(); break;
    case PasswordChange::WrongOld: m_old->setFocus(); break;
    case PasswordChange::Failed: break;
    }
}
