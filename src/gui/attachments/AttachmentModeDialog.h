#pragma once
// The mode dialog TFSelAttMode ("设置保存方式"): the four storage modes in
// the radio group rg1 and the check box chkNotAsk "下次不再提示", which at
// once turns the question off (or on again) for the rest of the run,
// whichever button closes the dialog. On a server book the file goes into
// the book by default, and a mode that keeps it on this computer says that
// other users will not be able to open it. GUI thread only.

#include "attachments/AttachmentMode.h"

#include <QDialog>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

class AttachmentModeDialog : public QDialog {
    Q_OBJECT
public:
    explicit AttachmentModeDialog(AttachmentMode current, QWidget *parent = nullptr, bool serverBook = false);

    AttachmentMode selectedMode() const;
    QGroupBox *modeGroup() const { return m_group; }
    QCheckBox *notAskBox() const { return m_notAsk; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *helpButton() const { return m_help; }
    QLabel *localOnlyNote() const { return m_localOnly; }

    // Shows the dialog; the chosen mode on OK, nullopt on Cancel.
    static std::optional<AttachmentMode> ask(AttachmentMode current, QWidget *parent, bool serverBook = false);

private:
    void showHelp();

    QGroupBox *m_group = nullptr;
    QButtonGroup *m_modes = nullptr;
    QLabel *m_localOnly = nullptr;
    bool m_serverBook = false;
    QCheckBox *m_notAsk = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
};
