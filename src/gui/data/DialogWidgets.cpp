/*
 * Shared builders for the book dialogs. Each sets the Qt object name it is given, parents the
 * widget to the dialog, and returns it for the caller to place in its own layout.
 */
#include "data/DialogWidgets.h"
#include "app/ObjectNames.h"
#include "app/Prompts.h"
#include "data/books/FilePassword.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

QLabel *makeLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// Password mode shows placeholder characters instead of the typed text; the text itself is
// unchanged.
QLineEdit *makeEdit(const QString &name, bool secret, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel *makePathLabel(const QString &name, const QString &path, QWidget *parent)
{
    QLabel *label = makeLabel(name, path, parent);
    label->setFixedWidth(340);
    label->setWordWrap(true);
    // Dark red; a light red where the skin writes light text on a dark window.
    label->ensurePolished();
    // Lightness runs from 0 to 255: black text (0) gives the dark red, white text (255) the light
    // red.
    const bool lightText = label->palette().color(QPalette::WindowText).lightness() > 128;
    label->setStyleSheet(lightText ? u"color: #ff9090;"_s : u"color: #800000;"_s);
    QFont small = label->font();
    // Scaled by 0.9: a 10-point font becomes 9 points.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    return label;
}

OkCancelRow makeOkCancelRow(QDialog *dialog)
{
    OkCancelRow row;
    row.ok = new QPushButton(u"确定"_s, dialog);
    row.ok->setObjectName(ObjectNames::Button1);
    row.ok->setDefault(true);
    row.cancel = new QPushButton(u"取消"_s, dialog);
    row.cancel->setObjectName(ObjectNames::Button2);
    // Only 确定 reacts to Enter.
    row.cancel->setAutoDefault(false);
    row.layout = new QHBoxLayout;
    row.layout->addStretch(1);
    row.layout->addWidget(row.ok);
    row.layout->addWidget(row.cancel);
    QObject::connect(row.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

// An empty notice is skipped silently; the result is only the check's accepted flag.
bool tellPasswordCheck(const PasswordCheck &check)
{
    if (!check.notice.isEmpty())
        Prompts::current().inform(check.notice);
    return check.accepted;
}
