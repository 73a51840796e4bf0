#include "data/TFCreateNew.h"

#include "app/Prompts.h"
#include "data/BookFiles.h"
#include "data/DialogWidgets.h"
#include "data/FilePassword.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFCreateNew::TFCreateNew(const QString &path, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"TFCreateNew"_s);
    setWindowTitle(u"设置新文件密码"_s);
    m_path = path == FirstTimeMarker() ? DefaultFirstFile() : path;

    m_pathLabel = makePathLabel(u"Label1"_s, m_path, this);

    auto *change = new QPushButton(u"更改..."_s, this);
    change->setObjectName(u"Button3"_s);
    change->setAutoDefault(false);

    auto *advice = makeLabel(u"Label2"_s, u"为了保护您的信息不被非法访问，建议您设置该文件的打开密码。"_s, this);
    advice->setWordWrap(true);
    auto *warning = makeLabel(u"Label3"_s, u"提示：请记住您设置的密码。如果您忘记了密码，将没有办法打\n开该文件。"_s, this);

    m_pword = makeEdit(u"edtPword"_s, true, this);
    m_pword2 = makeEdit(u"edtPword2"_s, true, this);
    m_phint = makeEdit(u"edtPhint"_s, false, this);

    const OkCancelRow buttons = makeOkCancelRow(this);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pathLabel, 1);
    pathRow->addWidget(change, 0, Qt::AlignTop);

    auto *form = new QFormLayout;
    form->addRow(makeLabel(u"Label4"_s, u"密码："_s, this), m_pword);
    form->addRow(makeLabel(u"Label5"_s, u"确认密码："_s, this), m_pword2);
    form->addRow(makeLabel(u"Label6"_s, u"密码提示："_s, this), m_phint);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeLabel(u"Label7"_s, u"新建文件路径："_s, this));
    layout->addLayout(pathRow);
    layout->addWidget(advice);
    layout->addLayout(form);
    layout->addWidget(warning);
    layout->addLayout(buttons.layout);

    connect(change, &QPushButton::clicked, this, &TFCreateNew::changeClicked);
    connect(buttons.ok, &QPushButton::clicked, this, &TFCreateNew::okClicked);
}

QString TFCreateNew::password() const { return m_pword->text(); }

QString TFCreateNew::hint() const { return m_phint->text(); }

void TFCreateNew::changeClicked()
{
    const QString file = Prompts::current().saveFile(u"新建文件"_s, QFileInfo(m_path).absolutePath(),
                                                     BookFileFilter());
    if (file.isEmpty())
        return;
    m_path = WithBookExtension(file);
    m_pathLabel->setText(m_path);
}

void TFCreateNew::okClicked()
{
    if (!AcceptNewBookPasswords(m_pword->text(), m_pword2->text())) {
        m_pword->setFocus();
        return;
    }
    accept();
}
