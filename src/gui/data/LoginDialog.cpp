/*
 * A fixed-size password prompt for a book. It shows the book's path and the stored hint. On 确定 the
 * typed text is checked against the stored password, and the dialog is accepted only when
 * checkLogin allows it. On refusal the dialog stays open for another try.
 */
#include "data/LoginDialog.h"
#include "app/ProgramInfo.h"
#include "app/ObjectNames.h"

#include "data/DialogWidgets.h"
#include "data/books/FilePassword.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The flags give a title bar, system menu, minimize and close buttons on a dialog that cannot be
// resized.
LoginDialog::LoginDialog(const QString &hint, const QString &path, const QString &storedPword, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_stored(storedPword)
{
    setObjectName(ObjectNames::TFLogin);
    setWindowTitle(programTitle());

    QLabel *pathLabel = makePathLabel(ObjectNames::Label3, path, this);

    QLabel *prompt = makeLabel(ObjectNames::Label1, u"请输入密码，原来密码提示为“%1”。"_s.arg(hint), this);
    prompt->setWordWrap(true);
    // The hint is user text, so plain-text format keeps it from being read as rich text.
    prompt->setTextFormat(Qt::PlainText);

    QLabel *label2 = makeLabel(ObjectNames::Label2, u"密码："_s, this);
    m_edit = makeEdit(ObjectNames::Edit1, true, this);

    const OkCancelRow buttons = makeOkCancelRow(this);

    auto *row = new QHBoxLayout;
    row->addWidget(label2);
    row->addWidget(m_edit, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pathLabel);
    layout->addWidget(prompt);
    layout->addLayout(row);
    layout->addLayout(buttons.layout);
    // The dialog takes the layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttons.ok, &QPushButton::clicked, this, &LoginDialog::okClicked);
    // Focus starts in the password field, so the user can type at once.
    m_edit->setFocus();
}

void LoginDialog::okClicked()
{
    // Any notice is shown by tellPasswordCheck; on refusal focus returns to the field for another
    // try.
    if (tellPasswordCheck(checkLogin(m_stored, m_edit->text()))) {
        accept();
        return;
    }
    m_edit->setFocus();
}
