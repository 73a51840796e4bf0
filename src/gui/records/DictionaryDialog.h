#pragma once
// The dictionary dialog TFDict ("数据字典"): areas and categories of DICT
// on the left, the items of the selected category on the right, with
// "增加", "修改", "删除" and "关闭". A write that fails is reported with the
// database's message and leaves the list as it was.
//
// Thread-safety: GUI thread only.

#include <QDialog>
#include <functional>

class Db;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class DictionaryDialog : public QDialog {
    Q_OBJECT
public:
    explicit DictionaryDialog(Db &db, QWidget *parent = nullptr);

    // The input box for an item's text; TFAddDict unless a test sets another.
    using AskText = std::function<QString(const QString &initial, QWidget *parent)>;
    void setAskText(AskText ask) { m_ask = std::move(ask); }

    QTreeWidget *tree() const { return m_tree; }
    QListWidget *items() const { return m_items; }
    QLabel *header() const { return m_name; }
    QString area() const { return m_area; }
    QString category() const { return m_category; }

    // The buttons' actions.
    void addItem();
    void changeItem();
    void deleteItems();

private:
    void buildTree();
    void selectNode(QTreeWidgetItem *node);

    Db &m_db;
    AskText m_ask;
    QString m_area;
    QString m_category;
    QTreeWidget *m_tree = nullptr;
    QListWidget *m_items = nullptr;
    QLabel *m_name = nullptr;
};
