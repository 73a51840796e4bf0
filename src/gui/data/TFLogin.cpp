#include "data/TFLogin.h"

#include "data/FilePassword.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFLogin::TFLogin(const QString &hint, const QString &path, const QString &storedPword, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_stored(storedPword)
{
    setObjectName(u"TFLogin"_s);
    setWindowTitle(u"青杉合同管理"_s);

    auto *pathLabel = new QLabel(path, this);
    pathLabel->setObjectName(u"Label3"_s);
    pathLabel->setFixedWidth(340);
    pathLabel->setWordWrap(true);
    pathLabel->setStyleSheet(u"color: #800000;"_s);
    QFont small = pathLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    pathLabel->setFont(small);

    auto *prompt = new QLabel(u"请输入密码，原来密码提示为“%1”。"_s.arg(hint), this);
    prompt->setObjectName(u"Label1"_s);
    prompt->setWordWrap(true);
    prompt->setTextFormat(Qt::PlainText);

    auto *label2 = new QLabel(u"密码："_s, this);
    label2->setObjectName(u"Label2"_s);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(u"Edit1"_s);
    m_edit->setEchoMode(QLineEdit::Password);

    auto *ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(u"Button1"_s);
    ok->setDefault(true);
    auto *cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(u"Button2"_s);
    cancel->setAutoDefault(false);

    auto *row = new QHBoxLayout;
    row->addWidget(label2);
    row->addWidget(m_edit, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pathLabel);
    layout->addWidget(prompt);
    layout->addLayout(row);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok, &QPushButton::clicked, this, &TFLogin::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_edit->setFocus();
}

void TFLogin::okClicked()
{
    if (LoginAccepts(m_stored, m_edit->text())) {
        accept();
        return;
    }
    m_edit->setFocus();
}
