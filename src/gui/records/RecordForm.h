#pragma once
// The base of the record forms: the button bar pnlBtn with "保存并新增"
// (tag 1), "保存并关闭" (tag 30) and "关闭", and the save protocol every
// record form follows: its own input check, the write, the " 操作成功!"
// pop-up, then by the tag a fresh new record or closing. A write that
// fails keeps the form open, in its mode, with every typed value.
//
// Closing (关闭, Escape, the window's close button) while the fields hold
// something not yet saved asks "数据已修改，是否保存？": 是 saves and closes
// when the save succeeds, 否 closes, 取消 stays. Ctrl+S is 保存并关闭.
//
// Thread-safety: GUI thread only.

#include <QDialog>
#include <QStringList>

class QPushButton;
class QWidget;

class RecordForm : public QDialog {
    Q_OBJECT
public:
    enum Mode { NewMode = 1, EditMode = 2 };
    // What the form does after a successful save.
    enum class AfterSave { StartNew, Close };

    explicit RecordForm(QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    QWidget *buttonBar() const { return m_bar; }
    QPushButton *saveAddButton() const { return m_saveAdd; }
    QPushButton *saveCloseButton() const { return m_saveClose; }
    QPushButton *closeButton() const { return m_close; }

    // Runs the save protocol as 保存并新增 (StartNew) or 保存并关闭 (Close)
    // would; nothing while the save buttons are disabled.
    void save(AfterSave then);
    // True when a field shows something other than what was loaded or saved last.
    bool hasUnsavedChanges() const;

public slots:
    // Closing asks first when there are unsaved changes (see above).
    void reject() override;

protected:
    void setMode(Mode mode) { m_mode = mode; }
    // Enables or disables both save buttons (nothing to save, or a
    // read-only book).
    void setSaveEnabled(bool on);
    // The widget holding the record's fields; their texts decide whether
    // the form holds unsaved changes.
    void setFieldPanel(QWidget *panel) { m_fields = panel; }
    // What the fields show now counts as saved.
    void markClean();
    // The caption of the label naming the box, as the form shows it; empty
    // for a box without one.
    QString fieldCaption(const QWidget *box) const;
    // True when the input may be written; says what is missing otherwise.
    virtual bool checkInput() = 0;
    // Writes the record; reports a failure itself and returns false.
    virtual bool write() = 0;
    // After "保存并新增": a fresh record in new mode.
    virtual void startNewRecord() = 0;
    // Sets the pop-up placement before the success pop-up.
    virtual void preparePopup() {}

private:
    QStringList fieldTexts() const;

    Mode m_mode = NewMode;
    QWidget *m_fields = nullptr;
    QStringList m_clean;
    bool m_loaded = false;
    QWidget *m_bar = nullptr;
    QPushButton *m_saveAdd = nullptr;
    QPushButton *m_saveClose = nullptr;
    QPushButton *m_close = nullptr;
};
