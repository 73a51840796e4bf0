#pragma once
// "提醒设置": the reminder horizon and whether due contracts are offered at
// start. "应用参数" changes the values in memory (Config.ini gets them at
// exit); closing drops what was not applied. GUI thread only.

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

class RemindDayDialog : public QDialog {
    Q_OBJECT
public:
    explicit RemindDayDialog(QWidget *parent = nullptr);

private:
    QSpinBox *m_days;
    QCheckBox *m_showAtStart;
    QPushButton *m_apply;
    QPushButton *m_close;
};
