#include "notify/RemindDayDialog.h"

#include "app/AppState.h"
#include "notify/ReminderController.h"
#include "app/ObjectNames.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

RemindDayDialog::RemindDayDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(ObjectNames::TFRemindDay);
    setWindowTitle(u"提醒设置"_s);

    auto *before = new QLabel(u"截止日期"_s, this);
    before->setObjectName(ObjectNames::lbl1);
    m_days = new QSpinBox(this);
    m_days->setObjectName(ObjectNames::seDay);
    m_days->setRange(0, 365);
    m_days->setMinimumSize(121, 28);
    before->setBuddy(m_days);
    auto *after = new QLabel(u"天内提醒"_s, this);
    after->setObjectName(ObjectNames::lbl2);
    // The three read as one sentence: end date ... within N days, remind.
    m_days->setAccessibleName(u"截止日期几天内提醒"_s);

    m_showAtStart = new QCheckBox(u"启动时显示提醒记录"_s, this);
    m_showAtStart->setObjectName(ObjectNames::chkStart);

    m_apply = new QPushButton(u"应用参数"_s, this);
    m_apply->setObjectName(ObjectNames::btnApply);
    m_apply->setMinimumSize(114, 32);
    m_close = new QPushButton(u"关闭"_s, this);
    m_close->setObjectName(ObjectNames::btnCancel);
    m_close->setMinimumSize(114, 32);

    auto *days = new QHBoxLayout;
    days->addWidget(before);
    days->addWidget(m_days);
    days->addWidget(after);
    days->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_apply);
    buttons->addStretch(1);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(56, 40, 56, 24);
    layout->addLayout(days);
    layout->addSpacing(24);
    layout->addWidget(m_showAtStart);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(419, 203);

    const AppSettings &s = appState().settings;
    m_days->setValue(s.remindDay);
    m_showAtStart->setChecked(s.remindView);

    connect(m_apply, &QPushButton::clicked, this,
        [this] { ReminderController::applySettings(m_days->value(), m_showAtStart->isChecked()); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}
