/*
 * Lets the user pick a storage mode from radio buttons, one per text from attachmentModeTexts,
 * each button's ID being the mode's integer value. The current mode is checked at start, a note is
 * shown on server books whenever the pick is not InBook, and the check box writes
 * appState().askAttachMode as soon as it toggles. ask wraps exec and returns the pick only when OK
 * closed the dialog.
 */
#include "attachments/AttachmentModeDialog.h"

#include "app/AppState.h"
#include "app/ObjectNames.h"
#include "help/HelpWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AttachmentModeDialog::AttachmentModeDialog(AttachmentMode current, QWidget *parent, bool serverBook)
    : QDialog(parent), m_serverBook(serverBook)
{
    setObjectName(ObjectNames::TFSelAttMode);
    setWindowTitle(u"设置保存方式"_s);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_group = new QGroupBox(this);
    m_group->setObjectName(ObjectNames::rg1);
    m_group->setAccessibleName(u"设置保存方式"_s);
    m_modes = new QButtonGroup(this);
    auto *groupLayout = new QVBoxLayout(m_group);
    const QStringList texts = attachmentModeTexts(serverBook);
    // IDs run 0 to n-1 in text order, so AttachmentMode(id) in selectedMode maps a button back to
    // its mode; the texts must follow the enum's order.
    for (int mode = 0; mode < texts.size(); ++mode) {
        auto *radio = new QRadioButton(texts.at(mode), m_group);
        m_modes->addButton(radio, mode);
        groupLayout->addWidget(radio);
    }
    // A current value with no matching button leaves none checked, and selectedMode then gives the
    // default for the book kind.
    if (QAbstractButton *b = m_modes->button(int(current)))
        b->setChecked(true);
    m_localOnly = new QLabel(localAttachmentWarning(), this);
    m_localOnly->setObjectName(ObjectNames::lblAttachLocalOnly);
    m_localOnly->setWordWrap(true);
    const auto showNote = [this] {
        m_localOnly->setVisible(m_serverBook && selectedMode() != AttachmentMode::InBook);
    };
    // Run once so the note starts in the right state before any toggle.
    showNote();
    connect(m_modes, &QButtonGroup::idToggled, this, showNote);

    m_notAsk = new QCheckBox(u"下次不再提示"_s, this);
    m_notAsk->setObjectName(ObjectNames::chkNotAsk);
    // Checked when the question is off, so the box shows the setting as it was when the dialog
    // opened.
    m_notAsk->setChecked(!appState().askAttachMode);
    // The choice counts at once, however the dialog is closed.
    connect(m_notAsk, &QCheckBox::toggled, this, [](bool checked) { appState().askAttachMode = !checked; });

    m_ok = new QPushButton(u"确定"_s, this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_help = new QPushButton(u"帮助"_s, this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, &AttachmentModeDialog::showHelp);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_notAsk);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_group);
    layout->addWidget(m_localOnly);
    layout->addLayout(buttons);
    // The dialog keeps its size hint, so it grows or shrinks as the note is shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

AttachmentMode AttachmentModeDialog::selectedMode() const
{
    const int id = m_modes->checkedId();
    // No checked button gives the book kind's default, not mode 0.
    return id < 0 ? defaultAttachmentMode(m_serverBook) : AttachmentMode(id);
}

std::optional<AttachmentMode> AttachmentModeDialog::ask(AttachmentMode current, QWidget *parent, bool serverBook)
{
    AttachmentModeDialog dlg(current, parent, serverBook);
    // Closing by the window frame also rejects and returns nullopt.
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.selectedMode();
}

void AttachmentModeDialog::showHelp()
{
    // The help pages are compiled in, so the page is always there.
    HelpWindow::showTopic(u"AttachAdd"_s, this);
}
