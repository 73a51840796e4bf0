#include "notify/TaskProgressDialog.h"

#include "app/ObjectNames.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kScale = 1000; // the bar's steps; amounts beyond int are scaled down
}

TaskProgressDialog::TaskProgressDialog(const QString &caption, const QString &label, QWidget *parent) : QDialog(parent)
{
    setObjectName(ObjectNames::dlgTaskProgress);
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_label = new QLabel(label, this);
    m_label->setObjectName(ObjectNames::lblTaskProgress);
    m_label->setWordWrap(true);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(ObjectNames::prgTaskProgress);
    m_bar->setRange(0, 0);
    m_bar->setAccessibleName(label);
    m_label->setBuddy(m_bar);
    m_cancel = new QPushButton(u"取消"_s, this);
    m_cancel->setObjectName(ObjectNames::btnTaskCancel);
    m_cancel->setAccessibleName(u"取消%1"_s.arg(caption));
    connect(m_cancel, &QPushButton::clicked, this, &TaskProgressDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_label);
    lay->addWidget(m_bar);
    lay->addLayout(buttons);
    setMinimumWidth(360);
}

void TaskProgressDialog::setProgress(qint64 done, qint64 total)
{
    if (total <= 0) {
        m_bar->setRange(0, 0);
        return;
    }
    m_bar->setRange(0, kScale);
    m_bar->setValue(int(std::clamp<qint64>(done * kScale / total, 0, kScale)));
}

void TaskProgressDialog::reject()
{
    if (m_finished) {
        QDialog::reject();
        return;
    }
    if (m_cancelRequested)
        return;
    m_cancelRequested = true;
    m_cancel->setEnabled(false);
    m_label->setText(u"正在取消，请稍候..."_s);
    emit cancelPressed();
}

void TaskProgressDialog::finish()
{
    m_finished = true;
    done(m_cancelRequested ? QDialog::Rejected : QDialog::Accepted);
}

void TaskProgressDialog::closeEvent(QCloseEvent *event)
{
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    reject();
}
