#include "views/GridFilterStrip.h"

#include "app/ObjectNames.h"
#include "views/FilterBinding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

GridFilterStrip::GridFilterStrip(QWidget *parent) : QWidget(parent)
{
    setObjectName(ObjectNames::pnlFilter);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(6);

    m_clear = new QToolButton(this);
    m_clear->setObjectName(ObjectNames::btnFilterClear);
    m_clear->setText(u"清除过滤"_s);
    m_clear->setToolTip(u"清除过滤条件，显示列表的全部记录"_s);
    layout->addWidget(m_clear);

    m_text = new QLabel(this);
    m_text->setObjectName(ObjectNames::lblFilter);
    m_text->setForegroundRole(QPalette::ToolTipText);
    m_text->setTextFormat(Qt::PlainText);
    // A long filter is cut at the grid's edge; the tool tip holds it whole.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_text->setMinimumWidth(1);
    m_text->setAccessibleName(u"过滤条件"_s);
    layout->addWidget(m_text, 1);

    connect(m_clear, &QToolButton::clicked, this, [this] {
        if (m_binding)
            m_binding->clear();
    });
    hide();
}

void GridFilterStrip::setBinding(FilterBinding *binding)
{
    if (m_binding == binding)
        return;
    disconnect(m_changed);
    m_binding = binding;
    if (binding)
        m_changed = connect(binding, &FilterBinding::changed, this, &GridFilterStrip::follow);
    follow();
}

bool GridFilterStrip::isActive() const { return m_active; }

void GridFilterStrip::follow()
{
    const bool active = m_binding && m_binding->isActive();
    const QString text = active ? m_binding->displayText() : QString();
    m_text->setText(text);
    m_text->setToolTip(text);
    if (active != m_active) {
        m_active = active;
        emit activeChanged(active);
    }
}
