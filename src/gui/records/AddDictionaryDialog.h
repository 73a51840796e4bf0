#pragma once
// The input box TFAddDict ("新增数据项") of the dictionary dialog, for a new
// item and for a changed one. "确定" (also Enter) returns the text without
// leading and trailing blanks; "取消" returns nothing; the window's close
// button returns the initial text unchanged. GUI thread only.

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

class AddDictionaryDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddDictionaryDialog(const QString &initial, QWidget *parent = nullptr);

    // Runs the box modally. An empty result means the caller does nothing.
    static QString ask(const QString &initial, QWidget *parent = nullptr);

    QString result() const { return m_result; }
    QLineEdit *input() const { return m_input; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString m_initial;
    QString m_result;
    QLineEdit *m_input = nullptr;
};
