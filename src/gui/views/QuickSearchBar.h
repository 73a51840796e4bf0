#pragma once
// The quick search of the contract toolbar: the search box `btnEdtCont` and
// the button `TBXButton2` "查询". A click composes the new current list
// statement and asks for it with listRequested(). Enter in the box and the
// box's own decorative button do nothing.
//
// The current list statement is shared with the group tree and the reminder
// list: whoever else fills the contract list hands its statement to
// setCurrentStatement(). GUI thread only.

#include "data/ListQuery.h"

#include <QObject>
#include <QPointer>

class Db;
class QAbstractButton;
class QLineEdit;
class QToolBar;

class QuickSearchBar : public QObject {
    Q_OBJECT
public:
    QuickSearchBar(QLineEdit *box, QAbstractButton *button, QObject *parent = nullptr);

    // Adds the search box and "查询" to a toolbar, with their object names,
    // and returns their controller (a child of the toolbar).
    static QuickSearchBar *addTo(QToolBar *toolBar);

    // The book searched; by default the data module's connection.
    void setDatabase(Db *db) { m_db = db; }

    QLineEdit *box() const;
    QAbstractButton *button() const;
    ListQuery currentStatement() const { return m_current; }

public slots:
    void setCurrentStatement(const ListQuery &query) { m_current = query; }
    // The click of "查询".
    void search();
    // While no search field is ticked the box says where to tick them.
    void updatePlaceholder();

signals:
    // The contract list is to be filled from this statement (no ORDER BY).
    void listRequested(const ListQuery &query);

private:
    Db &db() const;

    QPointer<QLineEdit> m_box;
    QPointer<QAbstractButton> m_button;
    Db *m_db = nullptr;
    ListQuery m_current;
};
