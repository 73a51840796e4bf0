#include "data/TFLogin.h"

#include "data/DialogWidgets.h"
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

    QLabel *pathLabel = makePathLabel(u"Label3"_s, path, this);

    QLabel *prompt = makeLabel(u"Label1"_s, u"请输入密码，原来密码提示为“%1”。"_s.arg(hint), this);
    prompt->setWordWrap(true);
    prompt->setTextFormat(Qt::PlainText);

    QLabel *label2 = makeLabel(u"Label2"_s, u"密码："_s, this);
    m_edit = makeEdit(u"Edit1"_s, true, this);

    const OkCancelRow buttons = makeOkCancelRow(this);

    auto *row = new QHBoxLayout;
    row->addWidget(label2);
    row->addWidget(m_edit, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pathLabel);
    layout->addWidget(prompt);
    layout->addLayout(row);
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttons.ok, &QPushButton::clicked, this, &TFLogin::okClicked);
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
