#include "records/DictionaryDialog.h"

#include "app/Prompts.h"
#include "data/Db.h"
#include "records/AddDictionaryDialog.h"
#include "records/DictionaryStore.h"
#include "app/ObjectNames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int kIdRole = Qt::UserRole + 1;

void reportError(const QString &what, const DbError &e)
{
    Prompts::current().fail(what, e.message(), u"提示"_s);
}

// A band painted with a linear gradient.
class Band : public QWidget {
public:
    Band(Qt::Orientation o, QColor from, QColor to, QWidget *parent)
        : QWidget(parent), m_o(o), m_from(from), m_to(to)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, m_o == Qt::Vertical ? 0 : width(), m_o == Qt::Vertical ? height() : 0);
        g.setColorAt(0, m_from);
        g.setColorAt(1, m_to);
        p.fillRect(rect(), g);
    }

private:
    Qt::Orientation m_o;
    QColor m_from;
    QColor m_to;
};
} // namespace

DictionaryDialog::DictionaryDialog(Db &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(ObjectNames::TFDict);
    setWindowTitle(u"数据字典"_s);
    m_ask = [](const QString &initial, QWidget *p) { return AddDictionaryDialog::ask(initial, p); };

    auto *band = new Band(Qt::Vertical, Qt::white, QColor(199, 205, 220), this);
    band->setFixedHeight(57);
    auto *bandLay = new QGridLayout(band);
    auto *title = new QLabel(u"基本数据配置窗口"_s, band);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *line = new QLabel(u"左边为分类选择,右边为具体项目数据,可以进行增加,删除,编辑等操作"_s, band);
    auto *icon = new QLabel(band);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    // The band is light whatever the skin; its own sheet keeps the text dark.
    title->setStyleSheet(u"color: black"_s);
    line->setStyleSheet(u"color: black"_s);
    bandLay->addWidget(title, 0, 0);
    bandLay->addWidget(line, 1, 0);
    bandLay->addWidget(icon, 0, 1, 2, 1, Qt::AlignRight);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(ObjectNames::tvDict);
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setFixedWidth(180);

    auto *strip = new Band(Qt::Horizontal, QColor(26, 50, 116), QColor(240, 240, 240), this);
    strip->setFixedHeight(24);
    auto *stripLay = new QHBoxLayout(strip);
    stripLay->setContentsMargins(6, 0, 6, 0);
    m_name = new QLabel(strip);
    m_name->setObjectName(ObjectNames::lblName);
    m_name->setStyleSheet(u"color: white; font-weight: bold"_s);
    stripLay->addWidget(m_name);

    m_items = new QListWidget(this);
    m_items->setObjectName(ObjectNames::ListBox);
    m_items->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *add = button(ObjectNames::btnDictAdd, u"增加"_s);
    QPushButton *change = button(ObjectNames::btnDictEdit, u"修改"_s);
    QPushButton *remove = button(ObjectNames::btnDictDelete, u"删除"_s);
    QPushButton *close = button(ObjectNames::btnDictClose, u"关闭"_s);

    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(strip);
    right->addWidget(m_items, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {add, change, remove, close})
        buttons->addWidget(b);
    right->addSpacing(6);
    right->addLayout(buttons);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    body->addWidget(m_tree);
    body->addLayout(right, 1);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(band);
    lay->addLayout(body, 1);
    setFixedSize(560, 400);

    // A read-only book shows its dictionary without changing it.
    for (QPushButton *b : {add, change, remove})
        b->setEnabled(!m_db.isReadOnly());
    connect(add, &QPushButton::clicked, this, &DictionaryDialog::addItem);
    connect(change, &QPushButton::clicked, this, &DictionaryDialog::changeItem);
    connect(remove, &QPushButton::clicked, this, &DictionaryDialog::deleteItems);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node) { selectNode(node); });

    buildTree();
}

void DictionaryDialog::buildTree()
{
    m_tree->clear();
    const QIcon areaIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon categoryIcon = style()->standardIcon(QStyle::SP_FileIcon);
    try {
        for (const DictionaryStore::Area &a : DictionaryStore(m_db).areas()) {
            auto *top = new QTreeWidgetItem(m_tree, {a.name});
            top->setIcon(0, areaIcon);
            for (const QString &c : a.categories) {
                auto *child = new QTreeWidgetItem(top, {c});
                child->setIcon(0, categoryIcon);
            }
        }
    } catch (const DbError &e) {
        reportError(u"读取数据字典失败。"_s, e);
    }
    m_tree->expandAll();
}

void DictionaryDialog::selectNode(QTreeWidgetItem *node)
{
    m_items->clear();
    m_area.clear();
    m_category.clear();
    if (!node) {
        m_name->clear();
        return;
    }
    m_name->setText(node->text(0));
    if (!node->parent())
        return;
    m_area = node->parent()->text(0);
    m_category = node->text(0);
    try {
        for (const DictionaryStore::Item &i : DictionaryStore(m_db).items(m_area, m_category)) {
            auto *item = new QListWidgetItem(i.content, m_items);
            item->setData(kIdRole, i.id);
        }
    } catch (const DbError &e) {
        reportError(u"读取数据字典失败。"_s, e);
    }
}

void DictionaryDialog::addItem()
{
    if (m_db.isReadOnly())
        return;
    const QString text = m_ask(QString(), this);
    if (text.isEmpty() || m_category.isEmpty())
        return;
    qint64 id = 0;
    try {
        id = DictionaryStore(m_db).add(m_area, m_category, text);
    } catch (const DbError &e) {
        reportError(u"增加数据项失败。"_s, e);
        return;
    }
    auto *item = new QListWidgetItem(text, m_items);
    item->setData(kIdRole, id);
}

void DictionaryDialog::changeItem()
{
    const QList<QListWidgetItem *> selected = m_items->selectedItems();
    if (selected.size() != 1 || m_db.isReadOnly())
        return;
    QListWidgetItem *item = selected.first();
    const QString text = m_ask(item->text(), this);
    if (text.isEmpty() || m_category.isEmpty())
        return;
    try {
        if (!DictionaryStore(m_db).change(item->data(kIdRole).toLongLong(), text)) {
            Prompts::current().message(u"这个数据项已不存在（可能已被删除），修改没有保存。"_s, u"提示"_s,
                                       PromptIcon::Warning);
            return;
        }
    } catch (const DbError &e) {
        reportError(u"修改数据项失败。"_s, e);
        return;
    }
    item->setText(text);
}

void DictionaryDialog::deleteItems()
{
    QList<QListWidgetItem *> selected = m_items->selectedItems();
    if (selected.isEmpty() || m_db.isReadOnly())
        return;
    QList<qint64> ids;
    for (QListWidgetItem *i : selected)
        ids << i->data(kIdRole).toLongLong();
    try {
        DictionaryStore(m_db).remove(ids);
    } catch (const DbError &e) {
        reportError(u"删除数据项失败，没有删除任何数据项。"_s, e);
        return;
    }
    qDeleteAll(selected);
}
