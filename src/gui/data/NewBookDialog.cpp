/*
 * The password dialog for a new book file. It starts from a given path, or from the default first
 * file for the first-time marker. 更改... lets the user pick another path. 确定 is accepted only when
 * checkNewBookPasswords passes. The caller then reads the password and hint from the fields.
 */
#include "data/NewBookDialog.h"
#include "app/ObjectNames.h"

#include "app/Prompts.h"
#include "data/books/BookFiles.h"
#include "data/DialogWidgets.h"
#include "data/books/FilePassword.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

NewBookDialog::NewBookDialog(const QString &path, QWidget *parent) : QDialog(parent)
{
    setObjectName(ObjectNames::TFCreateNew);
    setWindowTitle(u"设置新文件密码"_s);
    // The marker is swapped for a real file path, so the label and the save dialog never see it.
    m_path = path == firstTimeMarker() ? defaultFirstFile() : path;

    m_pathLabel = makePathLabel(ObjectNames::Label1, m_path, this);

    auto *change = new QPushButton(u"更改..."_s, this);
    change->setObjectName(ObjectNames::Button3);
    change->setAutoDefault(false);

    auto *advice = makeLabel(ObjectNames::Label2, u"为了保护您的信息不被非法访问，建议您设置该文件的打开密码。"_s, this);
    advice->setWordWrap(true);
    auto *warning = makeLabel(ObjectNames::Label3, u"提示：请记住您设置的密码。如果您忘记了密码，将没有办法打\n开该文件。"_s, this);

    m_pword = makeEdit(ObjectNames::edtPword, true, this);
    m_pword2 = makeEdit(ObjectNames::edtPword2, true, this);
    m_phint = makeEdit(ObjectNames::edtPhint, false, this);

    const OkCancelRow buttons = makeOkCancelRow(this);

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pathLabel, 1);
    pathRow->addWidget(change, 0, Qt::AlignTop);

    auto *form = new QFormLayout;
    form->addRow(makeLabel(ObjectNames::Label4, u"密码："_s, this), m_pword);
    form->addRow(makeLabel(ObjectNames::Label5, u"确认密码："_s, this), m_pword2);
    form->addRow(makeLabel(ObjectNames::Label6, u"密码提示："_s, this), m_phint);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(makeLabel(ObjectNames::Label7, u"新建文件路径："_s, this));
    layout->addLayout(pathRow);
    layout->addWidget(advice);
    layout->addLayout(form);
    layout->addWidget(warning);
    layout->addLayout(buttons.layout);

    connect(change, &QPushButton::clicked, this, &NewBookDialog::changeClicked);
    connect(buttons.ok, &QPushButton::clicked, this, &NewBookDialog::okClicked);
}

// Read from the field after the dialog is accepted; hint() works alike.
QString NewBookDialog::password() const { return m_pword->text(); }

QString NewBookDialog::hint() const { return m_phint->text(); }

void NewBookDialog::changeClicked()
{
    // The save dialog opens in the folder of the current path.
    const QString file = Prompts::current().saveFile(u"新建文件"_s, QFileInfo(m_path).absolutePath(),
                                                     bookFileFilter());
    // Cancelling the save dialog keeps the current path.
    if (file.isEmpty())
        return;
    // withBookExtension keeps the stored path and the label in the book file form.
    m_path = withBookExtension(file);
    m_pathLabel->setText(m_path);
}

void NewBookDialog::okClicked()
{
    // On a failed check the dialog stays open, with focus back on the first password field.
    if (!tellPasswordCheck(checkNewBookPasswords(m_pword->text(), m_pword2->text()))) {
        m_pword->setFocus();
        return;
    }
    accept();
}
