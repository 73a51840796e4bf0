#pragma once
// The group assignment dialog "分组选择窗口": a check-box tree of every group
// below the root "总目录"; "确认" replaces the contract's links and returns
// the captions of the ticked groups, in tree order, joined by "/".
//
// Thread-safety: GUI thread only.

#include <QDialog>
#include <optional>

class Db;
class QTreeWidget;
class QTreeWidgetItem;

class GroupAssignDialog : public QDialog {
    Q_OBJECT
public:
    GroupAssignDialog(Db &db, const QString &contractId, QWidget *parent = nullptr);

    // For the contract form: opens the dialog modally for the contract. On
    // "确认" its links are replaced and the group text is returned; any other
    // way of closing returns nothing and changes nothing.
    static std::optional<QString> chooseGroups(Db &db, const QString &contractId, QWidget *parent = nullptr);

    // The groups chosen without writing anything: the contract form keeps
    // them and stores them with the contract when it is saved.
    struct Choice {
        QList<int> groupIds; // in tree order
        QString groupText;
    };
    // Opens the dialog with `ticked` ticked; on "确认" returns the choice,
    // otherwise nothing. The book is not changed.
    static std::optional<Choice> chooseDeferred(Db &db, const QList<int> &ticked, QWidget *parent = nullptr);
    // Ticks these groups instead of the contract's stored links, and makes
    // "确认" only collect the choice (see chooseDeferred).
    void setDeferred(const QList<int> &ticked);
    QList<int> chosenGroups() const { return m_chosen; }

    QString contractId() const { return m_contractId; }
    // The group text of the last confirmation.
    QString groupText() const { return m_groupText; }
    QTreeWidget *checkTree() const { return m_tree; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void btnYesClick();

private:
    void buildTree();

    Db &m_db;
    QString m_contractId;
    QString m_groupText;
    QList<int> m_chosen;
    std::optional<QList<int>> m_deferredTicks;
    QTreeWidget *m_tree = nullptr;
    bool m_built = false;
};
