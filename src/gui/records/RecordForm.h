#pragma once
// The base of the record forms: the button bar pnlBtn with "保存并新增"
// (tag 1), "保存并关闭" (tag 30) and "关闭", and the save protocol every
// record form follows: its own input check, the write, the " 操作成功!"
// pop-up, then by the tag a fresh new record or closing. A write that
// fails keeps the form open, in its mode, with every typed value.
//
// Thread-safety: GUI thread only.

#include <QDialog>

class QPushButton;
class QWidget;

class RecordForm : public QDialog {
    Q_OBJECT
public:
    enum Mode { NewMode = 1, EditMode = 2 };
    static constexpr int TagSaveAdd = 1;
    static constexpr int TagSaveClose = 30;

    explicit RecordForm(QWidget *parent = nullptr);

    int mode() const { return m_mode; }
    QWidget *buttonBar() const { return m_bar; }
    QPushButton *saveAddButton() const { return m_saveAdd; }
    QPushButton *saveCloseButton() const { return m_saveClose; }
    QPushButton *closeButton() const { return m_close; }

    // Runs the save protocol as the button with this tag would.
    void save(int tag);

protected:
    void setMode(int mode) { m_mode = mode; }
    // Enables or disables both save buttons (nothing to save).
    void setSaveEnabled(bool on);
    // True when the input may be written; says what is missing otherwise.
    virtual bool checkInput() = 0;
    // Writes the record; reports a failure itself and returns false.
    virtual bool write() = 0;
    // After "保存并新增": a fresh record in new mode.
    virtual void startNewRecord() = 0;
    // Sets the pop-up placement before the success pop-up.
    virtual void preparePopup() {}

private:
    int m_mode = NewMode;
    QWidget *m_bar = nullptr;
    QPushButton *m_saveAdd = nullptr;
    QPushButton *m_saveClose = nullptr;
    QPushButton *m_close = nullptr;
};
