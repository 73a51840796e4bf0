#include "views/AttachmentToolBar.h"

#include "app/ObjectNames.h"

#include <QAction>

using namespace Qt::StringLiterals;

AttachmentToolBar::AttachmentToolBar(const QString &objectName, QWidget *parent) : QToolBar(parent)
{
    setObjectName(objectName);
    setWindowTitle(u"附件"_s);
    setAccessibleName(u"附件"_s);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto command = [this](const QString &name, const QString &text) {
        auto *a = new QAction(text, this);
        a->setObjectName(name);
        a->setToolTip(text);
        QToolBar::addAction(a);
        return a;
    };
    m_add = command(ObjectNames::actAttAdd, u"添加"_s);
    m_remove = command(ObjectNames::actAttRemove, u"删除"_s);
    m_open = command(ObjectNames::actAttOpen, u"打开"_s);
    m_saveAs = command(ObjectNames::actAttSaveAs, u"另存为"_s);
}
