#include "groups/GroupAssignDialog.h"
#include "app/ObjectNames.h"

#include "app/Prompts.h"
#include "data/Db.h"
#include "groups/GroupAssignment.h"

#include <QFrame>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace Qt::StringLiterals;

namespace {
constexpr int kIdRole = Qt::UserRole + 1;

// The band at the top: a vertical gradient from white to RGB(199,205,220).
class GradientBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, Qt::white);
        g.setColorAt(1, QColor(199, 205, 220));
        p.fillRect(rect(), g);
    }
};

QLabel *bandLabel(QWidget *band, const QString &name, const QString &text, int x, int y, bool bold)
{
    auto *l = new QLabel(text, band);
    l->setObjectName(name);
    // Its own sheet, so a skin's text colour does not reach the light band.
    l->setStyleSheet(u"color: rgb(68, 68, 68)"_s);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    l->move(x, y);
    l->adjustSize();
    return l;
}
} // namespace

GroupAssignDialog::GroupAssignDialog(Db &db, const QString &contractId, QWidget *parent)
    : QDialog(parent), m_db(db), m_contractId(contractId)
{
    setObjectName(ObjectNames::TFSelectClass);
    setWindowTitle(u"分组选择窗口"_s);
    QFont f(u"Tahoma"_s);
    f.setPixelSize(12);
    setFont(f);
    setFixedSize(415, 474);

    auto *band = new GradientBand(this);
    band->setObjectName(ObjectNames::PaintBox);
    band->setGeometry(0, 0, 415, 57);
    bandLabel(band, ObjectNames::Label1, u"隶属分组选择"_s, 9, 18, true);
    bandLabel(band, ObjectNames::Label2, u"请在原有的分组中选择一个或多个分组名。"_s, 9, 36, false);

    auto *bevel = new QFrame(this);
    bevel->setObjectName(ObjectNames::Bevel1);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setGeometry(0, 57, 415, 2);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(ObjectNames::CheckTree);
    m_tree->setGeometry(1, 64, 327, 407);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->installEventFilter(this);

    auto *yes = new QPushButton(u"确认"_s, this);
    yes->setObjectName(ObjectNames::BtnYes);
    yes->setGeometry(332, 66, 75, 25);
    yes->setDefault(true);
    auto *close = new QPushButton(u"取消"_s, this);
    close->setObjectName(ObjectNames::BtnClose);
    close->setGeometry(332, 106, 75, 25);
    connect(yes, &QPushButton::clicked, this, &GroupAssignDialog::btnYesClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<QString> GroupAssignDialog::chooseGroups(Db &db, const QString &contractId, QWidget *parent)
{
    GroupAssignDialog dlg(db, contractId, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.groupText();
}

std::optional<GroupAssignDialog::Choice> GroupAssignDialog::chooseDeferred(Db &db, const QList<int> &ticked, QWidget *parent)
{
    GroupAssignDialog dlg(db, QString(), parent);
    dlg.setDeferred(ticked);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return Choice{dlg.chosenGroups(), dlg.groupText()};
}

void GroupAssignDialog::setDeferred(const QList<int> &ticked) { m_deferredTicks = ticked; }

void GroupAssignDialog::showEvent(QShowEvent *event)
{
    if (!m_built) {
        m_built = true;
        try {
            buildTree();
        } catch (const DbError &e) {
            Prompts::current().fail(u"分组读取失败。"_s, e.message());
        }
    }
    QDialog::showEvent(event);
}

void GroupAssignDialog::buildTree()
{
    m_tree->clear();
    // The root has no check box until the space bar toggles it.
    auto *root = new QTreeWidgetItem(m_tree, {u"总目录"_s});
    root->setData(0, kIdRole, 0);
    root->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);

    // Every group, whatever its level.
    QHash<int, QTreeWidgetItem *> items;
    std::vector<QTreeWidgetItem *> parents{root};
    for (const GroupAssignment::Entry &e : GroupAssignment::allGroups(m_db)) {
        parents.resize(size_t(e.depth));
        auto *item = new QTreeWidgetItem(parents.back(), {e.caption});
        item->setData(0, kIdRole, e.id);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        parents.push_back(item);
        if (!items.contains(e.id))
            items.insert(e.id, item);
    }
    m_tree->expandAll();

    const QList<int> ticked = m_deferredTicks ? *m_deferredTicks : GroupAssignment::linkedGroups(m_db, m_contractId);
    for (int id : ticked)
        if (QTreeWidgetItem *item = items.value(id))
            item->setCheckState(0, Qt::Checked);
}

bool GroupAssignDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space) {
        if (QTreeWidgetItem *item = m_tree->currentItem()) {
            const bool boxed = item->data(0, Qt::CheckStateRole).isValid();
            if (!boxed)
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, boxed && item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void GroupAssignDialog::btnYesClick()
{
    QList<int> ids;
    QStringList captions;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        QTreeWidgetItem *item = *it;
        if (!item->data(0, Qt::CheckStateRole).isValid() || item->checkState(0) != Qt::Checked)
            continue;
        if (item->data(0, kIdRole).toInt() == 0 && !item->parent()) {
            Prompts::current().message(u"请不要选择总目录"_s, QString(), PromptIcon::None);
            return;
        }
        ids << item->data(0, kIdRole).toInt();
        captions << item->text(0);
    }
    if (!m_deferredTicks) {
        try {
            GroupAssignment::replaceLinks(m_db, m_contractId, ids);
        } catch (const DbError &e) {
            // Nothing was changed; the dialog stays open.
            Prompts::current().fail(u"分组没有保存。"_s, e.message());
            return;
        }
    }
    m_chosen = ids;
    m_groupText = GroupAssignment::groupText(captions);
    accept();
}
