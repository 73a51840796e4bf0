#pragma once
// The strip under a list while an advanced search filter is in force: the
// filter's text and a button that clears it, so a list that shows fewer
// rows than its group holds says why. It follows the FilterBinding of the
// list's model; the grid shows it only while a filter is in force.
//
// Widgets (object names): the strip `pnlFilter`, its text `lblFilter` and
// the button `btnFilterClear`. GUI thread only.

#include <QPointer>
#include <QWidget>

class FilterBinding;
class QLabel;
class QToolButton;

class GridFilterStrip : public QWidget {
    Q_OBJECT
public:
    explicit GridFilterStrip(QWidget *parent = nullptr);

    // The filter to follow; nullptr follows none.
    void setBinding(FilterBinding *binding);
    // Whether a filter is in force.
    bool isActive() const;

    QLabel *textLabel() const { return m_text; }
    QToolButton *clearButton() const { return m_clear; }

signals:
    void activeChanged(bool active);

private:
    void follow();

    QPointer<FilterBinding> m_binding;
    QMetaObject::Connection m_changed;
    QLabel *m_text = nullptr;
    QToolButton *m_clear = nullptr;
    bool m_active = false;
};
