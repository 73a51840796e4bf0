#include "records/RecordForm.h"

#include "notify/Popup.h"
#include "app/ObjectNames.h"

#include <QHBoxLayout>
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
    connect(m_saveAdd, &QPushButton::clicked, this, [this] { save(TagSaveAdd); });
    connect(m_saveClose, &QPushButton::clicked, this, [this] { save(TagSaveClose); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void RecordForm::setSaveEnabled(bool on)
{
    m_saveAdd->setEnabled(on);
    m_saveClose->setEnabled(on);
}

void RecordForm::save(int tag)
{
    if (!checkInput())
        return;
    if (!write())
        return;
    preparePopup();
    showPopup(u" 操作成功!"_s, PopupKind::SystemTip);
    if (tag == TagSaveAdd) {
        startNewRecord();
        setMode(NewMode);
    } else {
        accept();
    }
}
