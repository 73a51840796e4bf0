#include "records/RecordForm.h"

#include "app/Prompts.h"
#include "notify/Popup.h"
#include "app/ObjectNames.h"
#include "records/MoneyBox.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

RecordForm::RecordForm(QWidget *parent) : QDialog(parent)
{
    m_bar = new QWidget(this);
    m_bar->setObjectName(ObjectNames::pnlBtn);
    m_bar->setFixedHeight(41);
    auto *lay = new QHBoxLayout(m_bar);
    lay->setContentsMargins(8, 6, 8, 6);
    lay->addStretch(1);
    m_saveAdd = new QPushButton(u"保存并新增"_s, m_bar);
    m_saveAdd->setObjectName(ObjectNames::btnSaveAdd);
    m_saveClose = new QPushButton(u"保存并关闭"_s, m_bar);
    m_saveClose->setObjectName(ObjectNames::btnSaveClose);
    m_close = new QPushButton(u"关闭"_s, m_bar);
    m_close->setObjectName(ObjectNames::btnClose);
    for (QPushButton *b : {m_saveAdd, m_saveClose, m_close}) {
        b->setAutoDefault(false);
        lay->addWidget(b);
    }
    // Ctrl+S anywhere in the form, also while a field has the focus.
    auto *saveKey = new QAction(this);
    saveKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveKey->setShortcutContext(Qt::WindowShortcut);
    addAction(saveKey);
    m_saveClose->setToolTip(u"保存并关闭 ("_s + saveKey->shortcut().toString(QKeySequence::NativeText) + u')');
    connect(saveKey, &QAction::triggered, this, [this] { save(AfterSave::Close); });
    connect(m_saveAdd, &QPushButton::clicked, this, [this] { save(AfterSave::StartNew); });
    connect(m_saveClose, &QPushButton::clicked, this, [this] { save(AfterSave::Close); });
    connect(m_close, &QPushButton::clicked, this, &RecordForm::reject);
}

void RecordForm::setSaveEnabled(bool on)
{
    m_saveAdd->setEnabled(on);
    m_saveClose->setEnabled(on);
}

QStringList RecordForm::fieldTexts() const
{
    QStringList out;
    if (!m_fields)
        return out;
    for (const QWidget *w : m_fields->findChildren<QWidget *>()) {
        if (const auto *money = qobject_cast<const MoneyBox *>(w)) {
            // A focused box shows its plain number: compare the amount, not the text.
            const AmountParser::Result a = money->amount();
            out << (a.ok ? (a.value ? QString::number(*a.value, 'g', 17) : QString()) : money->text());
        } else if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
            out << combo->currentText();
        } else if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w)) {
            out << spin->text();
        } else if (const auto *edit = qobject_cast<const QLineEdit *>(w)) {
            // The line edit inside a combo or spin box is read through its owner.
            const QWidget *owner = edit->parentWidget();
            if (!qobject_cast<const QComboBox *>(owner) && !qobject_cast<const QAbstractSpinBox *>(owner))
                out << edit->text();
        } else if (const auto *memo = qobject_cast<const QPlainTextEdit *>(w)) {
            out << memo->toPlainText();
        }
    }
    return out;
}

void RecordForm::markClean()
{
    m_clean = fieldTexts();
    m_loaded = true;
}

QString RecordForm::fieldCaption(const QWidget *box) const
{
    for (const QLabel *label : findChildren<QLabel *>())
        if (label->buddy() == box)
            return QString(label->text()).remove(u'&');
    return QString();
}

// A form never loaded holds nothing to lose.
bool RecordForm::hasUnsavedChanges() const { return m_loaded && fieldTexts() != m_clean; }

void RecordForm::reject()
{
    // A form that cannot save (a read-only book, a record gone) has nothing to keep.
    if (m_saveClose->isEnabled() && hasUnsavedChanges()) {
        switch (Prompts::current().askYesNoCancel(u"数据已修改，是否保存？"_s, u"提示"_s, PromptIcon::Question)) {
        case PromptAnswer::Yes:
            save(AfterSave::Close); // closes only when the save succeeded
            return;
        case PromptAnswer::No:
            break;
        default:
            return;
        }
    }
    QDialog::reject();
}

void RecordForm::save(AfterSave then)
{
    if (!m_saveClose->isEnabled())
        return;
    if (!checkInput())
        return;
    if (!write())
        return;
    preparePopup();
    showPopup(u" 操作成功!"_s, PopupKind::SystemTip);
    if (then == AfterSave::StartNew) {
        startNewRecord();
        setMode(NewMode);
        markClean();
    } else {
        markClean();
        accept();
    }
}
