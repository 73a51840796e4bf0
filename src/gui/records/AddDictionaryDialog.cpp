/*
 * Builds a modal one-line input box with 确定 and 取消 and keeps its answer in m_result, which
 * result() and ask() hand back. Each way out sets m_result before the dialog ends: 确定 stores the
 * trimmed text, 取消 clears it, and the close button restores the initial text.
 */
#include "records/AddDictionaryDialog.h"

#include "app/ObjectNames.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AddDictionaryDialog::AddDictionaryDialog(const QString &initial, QWidget *parent)
    : QDialog(parent), m_initial(initial)
{
    setObjectName(ObjectNames::TFAddDict);
    setWindowTitle(u"新增数据项"_s);
    auto *label = new QLabel(u"新的数据项："_s, this);
    m_input = new QLineEdit(initial, this);
    m_input->setObjectName(ObjectNames::edtInput);
    label->setBuddy(m_input);
    auto *ok = new QPushButton(u"确定"_s, this);
    ok->setObjectName(ObjectNames::btnOk);
    ok->setDefault(true);
    auto *cancel = new QPushButton(u"取消"_s, this);
    cancel->setObjectName(ObjectNames::btnCancel);

    auto *lay = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_input, 1);
    lay->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    resize(320, sizeHint().height());

    connect(ok, &QPushButton::clicked, this, [this] {
        // Trimmed before accept(), so "  abc " gives "abc" and a box holding only blanks gives an
        // empty result.
        m_result = m_input->text().trimmed();
        accept();
    });
    // Enter in the box takes the same path as a click on 确定, trim included.
    connect(m_input, &QLineEdit::returnPressed, ok, &QPushButton::click);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_result.clear();
        reject();
    });
}

void AddDictionaryDialog::closeEvent(QCloseEvent *event)
{
    // Only a close event reaches here; Escape goes through reject() without one, so it leaves
    // m_result empty, as 取消 does.
    m_result = m_initial;
    QDialog::closeEvent(event);
}

QString AddDictionaryDialog::ask(const QString &initial, QWidget *parent)
{
    AddDictionaryDialog dlg(initial, parent);
    dlg.exec();
    return dlg.result();
}
