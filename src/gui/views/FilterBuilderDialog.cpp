/*
 * Edits a filter condition tree in a dialog: each group and each condition becomes one indented
 * row in a scroll area. Each row's buttons and editors carry the node's index path, and they use
 * it to find their node in m_filter again. Every change to the tree's shape edits m_filter and
 * then rebuilds all the rows from it, while value edits write straight into the node without a
 * rebuild. Apply and OK hand the filter to the applier made from a FilterBinding; without one,
 * they only check that it compiles against the columns, and then emit applied.
 */
#include "views/FilterBuilderDialog.h"
#include "views/DateBox.h"
#include "data/BookSchema.h"
#include "views/CompiledFilter.h"
#include "views/FilterFile.h"
#include "app/ObjectNames.h"

#include "app/AppEnv.h"
#include "app/Prompts.h"
#include "i18n/ComponentTexts.h"
#include "views/FilterBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Left margin per nesting level, in pixels: a row two levels deep starts 48 pixels in.
constexpr int kIndent = 24;
const auto kCaption = u"提示"_s;

// Turns a node path into a QVariantList so that it fits a widget property; {0, 2} becomes a
// two-item list.
QVariantList pathValue(const QList<int> &path)
{
    QVariantList v;
    for (int i : path)
        v << i;
    return v;
}

// A tool button whose menu opens on a single press; the menu is parented to the button, so it is
// deleted along with it.
QToolButton *menuButton(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setMenu(new QMenu(b));
    return b;
}

QAction *menuAction(QToolButton *button, const QString &name, const char *textId)
{
    QAction *a = button->menu()->addAction(componentText(textId));
    a->setObjectName(name);
    return a;
}

const char *joinTextId(FilterBool b)
{
    switch (b) {
    case FilterBool::And:
        return "cxSFilterBoolOperatorAnd";
    case FilterBool::Or:
        return "cxSFilterBoolOperatorOr";
    case FilterBool::NotAnd:
        return "cxSFilterBoolOperatorNotAnd";
    case FilterBool::NotOr:
        return "cxSFilterBoolOperatorNotOr";
    }
    return "cxSFilterBoolOperatorAnd";
}
} // namespace

// Takes the columns and the condition from the binding when there is one; a null binding gives an
// empty column list and a default condition.
FilterBuilderDialog::FilterBuilderDialog(FilterBinding *binding, QWidget *parent)
    : FilterBuilderDialog(binding ? binding->columns() : QList<FilterColumn>(),
        binding ? binding->condition() : FilterCondition(), parent)
{
    // The applier holds the binding through a QPointer, so if the binding is deleted while the
    // dialog is open, applying returns false instead of touching it.
    QPointer<FilterBinding> b(binding);
    m_applier = [b](const FilterCondition &f, QString *error) { return b && b->apply(f, error); };
}

// m_folder starts at the application directory; opening or saving a file moves it to that file's
// folder.
FilterBuilderDialog::FilterBuilderDialog(const QList<FilterColumn> &columns, const FilterCondition &filter, QWidget *parent)
    : QDialog(parent), m_columns(columns), m_filter(filter), m_folder(AppEnv::appDir())
{
    setObjectName(ObjectNames::TFilterBuilder);
    build();
    rebuildRows();
}

void FilterBuilderDialog::build()
{
    setWindowTitle(componentText("cxSFilterControlDialogCaption"));
    resize(640, 360);
    auto *layout = new QVBoxLayout(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(ObjectNames::scrFilter);
    m_scroll->setWidgetResizable(true);
    layout->addWidget(m_scroll, 1);

    auto *add = new QPushButton(componentText("cxSFilterFooterAddCondition"), this);
    add->setObjectName(ObjectNames::btnAddCondition);
    add->setFlat(true);
    add->setAutoDefault(false);
    // An empty path is the root group, so this button adds a condition at the top level.
    connect(add, &QPushButton::clicked, this, [this] { addCondition({}); });
    auto *addRow = new QHBoxLayout;
    addRow->addWidget(add);
    addRow->addStretch();
    layout->addLayout(addRow);

    auto button = [this](const QString &name, const char *textId) {
        auto *b = new QPushButton(componentText(textId), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *open = button(ObjectNames::btnOpen, "cxSFilterControlDialogActionOpenCaption");
    QPushButton *save = button(ObjectNames::btnSave, "cxSFilterControlDialogActionSaveCaption");
    QPushButton *ok = button(ObjectNames::btnOK, "cxSFilterControlDialogActionOkCaption");
    QPushButton *cancel = button(ObjectNames::btnCancel, "cxSFilterControlDialogActionCancelCaption");
    QPushButton *apply = button(ObjectNames::btnApply, "cxSFilterControlDialogActionApplyCaption");
    connect(open, &QPushButton::clicked, this, &FilterBuilderDialog::openFilterFile);
    connect(save, &QPushButton::clicked, this, &FilterBuilderDialog::saveFilterFile);
    connect(apply, &QPushButton::clicked, this, &FilterBuilderDialog::applyFilter);
    // OK closes the dialog only when applying succeeds; a failed apply leaves it open, with the
    // warning shown.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (applyFilter())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addWidget(save);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
}

void FilterBuilderDialog::setFilter(const FilterCondition &filter)
{
    m_filter = filter;
    rebuildRows();
}

// The rows are rebuilt whole after every change of the tree's shape. The
// old rows go later: a change may come from a signal of one of them.
void FilterBuilderDialog::rebuildRows()
{
    // takeWidget hands ownership back, so the old content must be deleted here; it is hidden at
    // once so that it never shows beside the new rows.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    auto *content = new QWidget;
    content->setObjectName(ObjectNames::filterRows);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    // Rows are added depth-first, so each group row is followed directly by the rows of its
    // children.
    addRows(content, m_filter.root(), {}, 0);
    layout->addStretch();
    m_scroll->setWidget(content);
    m_content = content;
}

// A condition adds one row; a group adds its own row, then recurses into each child with the
// child's index appended to the path and depth one higher. The first item of the root's third
// child has path {2, 0} and depth 2.
void FilterBuilderDialog::addRows(QWidget *content, const FilterNode &node, const QList<int> &path, int depth)
{
    auto *layout = static_cast<QVBoxLayout *>(content->layout());
    if (!node.isGroup) {
        layout->addWidget(conditionRow(node, path, depth));
        return;
    }
    layout->addWidget(groupRow(node, path, depth));
    for (int i = 0; i < int(node.items.size()); ++i)
        addRows(content, node.items[size_t(i)], path + QList<int>{i}, depth + 1);
}

QWidget *FilterBuilderDialog::groupRow(const FilterNode &node, const QList<int> &path, int depth)
{
    auto *row = new QWidget;
    row->setObjectName(ObjectNames::rowGroup);
    row->setProperty("path", pathValue(path));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(depth * kIndent, 0, 0, 0);

    // Only the root has an empty path; it offers Clear all in place of Remove row.
    const bool root = path.isEmpty();
    QToolButton *menu = root ? menuButton(row, ObjectNames::btnRoot, componentText("cxSFilterRootButtonCaption"))
                             : menuButton(row, ObjectNames::btnRow, u"..."_s);
    // Each action captures the path by value. That stays correct because any change to the tree's
    // shape rebuilds every row with fresh paths.
    connect(menuAction(menu, ObjectNames::actAddCondition, "cxSFilterAddCondition"), &QAction::triggered, this,
        [this, path] { addCondition(path); });
    connect(menuAction(menu, ObjectNames::actAddGroup, "cxSFilterAddGroup"), &QAction::triggered, this,
        [this, path] { addGroup(path); });
    if (root) {
        connect(menuAction(menu, ObjectNames::actClearAll, "cxSFilterClearAll"), &QAction::triggered, this,
            &FilterBuilderDialog::clearAll);
    } else {
        connect(menuAction(menu, ObjectNames::actRemoveRow, "cxSFilterRemoveRow"), &QAction::triggered, this,
            [this, path] { removeRow(path); });
    }
    h->addWidget(menu);

    QToolButton *join = menuButton(row, ObjectNames::btnJoin, componentText(joinTextId(node.join)));
    for (FilterBool b : {FilterBool::And, FilterBool::Or, FilterBool::NotAnd, FilterBool::NotOr}) {
        QAction *a = menuAction(join, ObjectNames::actJoin + filterBoolKey(b), joinTextId(b));
        connect(a, &QAction::triggered, this, [this, path, b] { setJoin(path, b); });
    }
    h->addWidget(join);

    auto *label = new QLabel(componentText("cxSFilterGroupCaption"), row);
    label->setObjectName(ObjectNames::lblGroup);
    h->addWidget(label);
    h->addStretch();
    return row;
}

QWidget *FilterBuilderDialog::conditionRow(const FilterNode &node, const QList<int> &path, int depth)
{
    auto *row = new QWidget;
    row->setObjectName(ObjectNames::rowCondition);
    row->setProperty("path", pathValue(path));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(depth * kIndent, 0, 0, 0);

    QToolButton *menu = menuButton(row, ObjectNames::btnRow, u"..."_s);
    connect(menuAction(menu, ObjectNames::actRemoveRow, "cxSFilterRemoveRow"), &QAction::triggered, this,
        [this, path] { removeRow(path); });
    h->addWidget(menu);

    auto *column = new QComboBox(row);
    column->setObjectName(ObjectNames::cboxColumn);
    // Fields are matched ignoring case; if several columns match, the last one is selected.
    int current = -1;
    for (int i = 0; i < m_columns.size(); ++i) {
        column->addItem(m_columns.at(i).caption, m_columns.at(i).field);
        if (m_columns.at(i).field.compare(node.field, Qt::CaseInsensitive) == 0)
            current = i;
    }
    if (current < 0) {
        // a field this list lacks (from a file): shown, not offered
        column->addItem(node.field, node.field);
        current = column->count() - 1;
    }
    column->setCurrentIndex(current);
    // activated fires only on a user's choice, so setCurrentIndex above does not call setField.
    // Choosing the extra unknown-field item gives an index equal to m_columns.size(), which
    // setField ignores.
    connect(column, &QComboBox::activated, this, [this, path](int index) { setField(path, index); });
    h->addWidget(column);

    auto *op = new QComboBox(row);
    op->setObjectName(ObjectNames::cboxOperator);
    // An unknown field is treated as text when choosing its operators and editors.
    const FilterColumn *col = columnOf(node.field);
    const QList<FilterOperator> ops = filterOperatorsFor(col ? col->kind : FilterValueKind::Text);
    for (FilterOperator o : ops)
        op->addItem(filterOperatorText(o), int(o));
    // An operator that the column's kind does not offer, such as one read from a file, is appended
    // so that it still shows as current.
    int opIndex = ops.indexOf(node.op);
    if (opIndex < 0) {
        op->addItem(filterOperatorText(node.op), int(node.op));
        opIndex = op->count() - 1;
    }
    op->setCurrentIndex(opIndex);
    connect(op, &QComboBox::activated, this,
        [this, path, op](int index) { setOperator(path, FilterOperator(op->itemData(index).toInt())); });
    h->addWidget(op);

    addValueEditors(row, node, path);
    h->addStretch();
    return row;
}

void FilterBuilderDialog::addValueEditors(QWidget *row, const FilterNode &node, const QList<int> &path)
{
    auto *h = static_cast<QHBoxLayout *>(row->layout());
    const FilterColumn *col = columnOf(node.field);
    const FilterValueKind kind = col ? col->kind : FilterValueKind::Text;
    // The operand count sets how many value editors are shown; a negative count means a list of
    // values in one line edit.
    const int operands = filterOperandCount(node.op);
    // store finds the node again by path on each call and pads values with empty strings up to
    // index i, so writing the second operand of a node that has one value gives two entries.
    auto store = [this, path](int i, const QString &text) {
        if (FilterNode *n = nodeAt(path)) {
            while (n->values.size() <= i)
                n->values << QString();
            n->values[i] = text;
        }
    };

    if (operands < 0) {
        auto *edit = new QLineEdit(node.values.join(u';'), row);
        edit->setObjectName(ObjectNames::edtValues);
        edit->setPlaceholderText(componentText("cxSFilterControlNullString"));
        // Typing splits on ASCII or full-width semicolons, trims each item and drops the blank
        // ones, so "a; ;b" stores {"a", "b"}.
        connect(edit, &QLineEdit::textEdited, this, [this, path](const QString &text) {
            if (FilterNode *n = nodeAt(path)) {
                n->values.clear();
                static const QRegularExpression separators(u"[;；]"_s);
                for (const QString &item : text.split(separators, Qt::SkipEmptyParts))
                    if (!item.trimmed().isEmpty())
                        n->values << item.trimmed();
            }
        });
        h->addWidget(edit, 1);
        return;
    }
    for (int i = 0; i < operands; ++i) {
        if (i == 1) {
            auto *and_ = new QLabel(componentText("cxSFilterAndCaption"), row);
            and_->setObjectName(ObjectNames::lblAnd);
            h->addWidget(and_);
        }
        const QString name = u"edtValue%1"_s.arg(i + 1);
        const QString value = node.values.value(i);
        switch (kind) {
        case FilterValueKind::Date: {
            auto *edit = new DateBox(row);
            edit->setObjectName(name);
            // A value that does not parse as an ISO date shows today. Today is also written into
            // the node at once, so the node matches the box.
            const QDate d = QDate::fromString(value, Qt::ISODate);
            edit->setValue(d.isValid() ? d : AppEnv::today());
            if (!d.isValid())
                store(i, edit->value().toString(bookDateFormat));
            connect(edit, &QDateEdit::dateChanged, this,
                [store, i, edit] { store(i, edit->value().toString(bookDateFormat)); });
            h->addWidget(edit);
            break;
        }
        case FilterValueKind::Boolean: {
            auto *check = new QCheckBox(row);
            check->setObjectName(u"chkValue%1"_s.arg(i + 1));
            // Both "1" and "true" in any letter case read as checked; the value is then rewritten
            // as "1" or "0".
            check->setChecked(value == u"1"_s || value.compare(u"true"_s, Qt::CaseInsensitive) == 0);
            store(i, check->isChecked() ? u"1"_s : u"0"_s);
            connect(check, &QCheckBox::toggled, this, [store, i](bool on) { store(i, on ? u"1"_s : u"0"_s); });
            h->addWidget(check);
            break;
        }
        default: {
            auto *edit = new QLineEdit(value, row);
            edit->setObjectName(name);
            edit->setPlaceholderText(componentText("cxSFilterControlNullString"));
            connect(edit, &QLineEdit::textEdited, this, [store, i](const QString &text) { store(i, text); });
            h->addWidget(edit, 1);
        }
        }
    }
}

// Walks down from the root by index. It returns null when a step leaves the tree, such as index 3
// in a group of three or any index under a condition. An empty path gives the root.
FilterNode *FilterBuilderDialog::nodeAt(const QList<int> &path)
{
    FilterNode *n = &m_filter.root();
    for (int i : path) {
        if (!n->isGroup || i < 0 || size_t(i) >= n->items.size())
            return nullptr;
        n = &n->items[size_t(i)];
    }
    return n;
}

const FilterColumn *FilterBuilderDialog::columnOf(const QString &field) const
{
    for (const FilterColumn &c : m_columns)
        if (c.field.compare(field, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Keeps the first values of keep, up to the operand count, and fills the rest with today's date
// for date columns and empty text otherwise; list operators keep everything. For a two-operand
// date operator with keep {"x"}, the result is {"x", today}.
QStringList FilterBuilderDialog::defaultValues(FilterValueKind kind, FilterOperator op, const QStringList &keep)
{
    const int operands = filterOperandCount(op);
    if (operands < 0)
        return keep;
    QStringList values = keep.mid(0, operands);
    while (values.size() < operands)
        values << (kind == FilterValueKind::Date ? AppEnv::today().toString(bookDateFormat) : QString());
    return values;
}

// A new condition uses the first column and that column's first operator; with no columns, it is
// an empty Equal condition with one empty value.
FilterNode FilterBuilderDialog::newCondition() const
{
    if (m_columns.isEmpty())
        return FilterNode::condition(QString(), FilterOperator::Equal, {QString()});
    const FilterColumn &c = m_columns.first();
    const FilterOperator op = filterOperatorsFor(c.kind).first();
    return FilterNode::condition(c.field, op, defaultValues(c.kind, op, {}));
}

void FilterBuilderDialog::addCondition(const QList<int> &groupPath)
{
    FilterNode *g = nodeAt(groupPath);
    if (!g || !g->isGroup || m_columns.isEmpty())
        return;
    g->items.push_back(newCondition());
    rebuildRows();
}

void FilterBuilderDialog::addGroup(const QList<int> &groupPath)
{
    FilterNode *g = nodeAt(groupPath);
    if (!g || !g->isGroup || m_columns.isEmpty())
        return;
    // a new group comes with its first condition, as an empty one means nothing
    g->items.push_back(FilterNode::group(FilterBool::And, {newCondition()}));
    rebuildRows();
}

void FilterBuilderDialog::removeRow(const QList<int> &path)
{
    if (path.isEmpty())
        return;
    // The parent is the path without its last index, and that last index picks the child to erase.
    FilterNode *parent = nodeAt(path.mid(0, path.size() - 1));
    const int i = path.last();
    if (!parent || !parent->isGroup || i < 0 || size_t(i) >= parent->items.size())
        return;
    parent->items.erase(parent->items.begin() + i);
    rebuildRows();
}

void FilterBuilderDialog::clearAll()
{
    m_filter.clear();
    rebuildRows();
}

void FilterBuilderDialog::setJoin(const QList<int> &groupPath, FilterBool join)
{
    FilterNode *g = nodeAt(groupPath);
    if (!g || !g->isGroup)
        return;
    g->join = join;
    rebuildRows();
}

void FilterBuilderDialog::setField(const QList<int> &path, int columnIndex)
{
    FilterNode *n = nodeAt(path);
    if (!n || n->isGroup || columnIndex < 0 || columnIndex >= m_columns.size())
        return;
    // The old column is looked up before the field changes, so that the code can tell whether the
    // values may stay.
    const FilterColumn *old = columnOf(n->field);
    const FilterColumn &c = m_columns.at(columnIndex);
    n->field = c.field;
    const QList<FilterOperator> ops = filterOperatorsFor(c.kind);
    // The operator stays if the new column's kind offers it; otherwise it becomes that kind's
    // first operator.
    if (!ops.contains(n->op))
        n->op = ops.first();
    // Values carry over only when both columns have the same kind; moving from a text column to a
    // date column resets them to today.
    const bool sameKind = old && old->kind == c.kind;
    n->values = defaultValues(c.kind, n->op, sameKind ? n->values : QStringList());
    rebuildRows();
}

void FilterBuilderDialog::setOperator(const QList<int> &path, FilterOperator op)
{
    FilterNode *n = nodeAt(path);
    if (!n || n->isGroup)
        return;
    const FilterColumn *c = columnOf(n->field);
    n->op = op;
    // Values are trimmed or padded to the new operand count, keeping what was already typed.
    n->values = defaultValues(c ? c->kind : FilterValueKind::Text, op, n->values);
    rebuildRows();
}

void FilterBuilderDialog::warn(const QString &text) { Prompts::current().message(text, kCaption, PromptIcon::Warning); }

bool FilterBuilderDialog::applyFilter()
{
    QString error;
    // With an applier, the binding checks and applies the filter; without one, the filter is only
    // compiled against the columns with today's date, as a check.
    if (m_applier && !m_applier(m_filter, &error)) {
        warn(error);
        return false;
    }
    if (!m_applier && !CompiledFilter::compile(m_filter, m_columns, AppEnv::today(), &error)) {
        warn(error);
        return false;
    }
    emit applied(m_filter);
    return true;
}

void FilterBuilderDialog::openFilterFile()
{
    const QString path = Prompts::current().openFile(componentText("cxSFilterControlDialogOpenDialogCaption"), m_folder,
        componentText("cxSFilterControlDialogFileFilter"));
    if (path.isEmpty())
        return;
    // The chosen folder is remembered even if loading then fails.
    m_folder = QFileInfo(path).absolutePath();
    QString error;
    const auto loaded = FilterFile::load(path, &error);
    // a filter naming fields this list lacks cannot be built here either
    if (!loaded || !CompiledFilter::compile(*loaded, m_columns, AppEnv::today(), &error)) {
        warn(componentText("cxSFilterErrorBuilding"));
        return;
    }
    setFilter(*loaded);
}

void FilterBuilderDialog::saveFilterFile()
{
    const QString ext = componentText("cxSFilterControlDialogFileExt");
    QString path = Prompts::current().saveFile(componentText("cxSFilterControlDialogSaveDialogCaption"),
        QDir(m_folder).filePath(componentText("cxSFilterControlDialogNewFile")),
        componentText("cxSFilterControlDialogFileFilter"), ext);
    if (path.isEmpty())
        return;
    // A name typed without a suffix gets the filter file extension appended after a dot.
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + ext;
    m_folder = QFileInfo(path).absolutePath();
    QString error;
    if (!FilterFile::save(m_filter, path, &error))
        Prompts::current().message(
            u"不能创建文件“%1”。%2"_s.arg(QDir::toNativeSeparators(path), error), QString(), PromptIcon::Error);
}

void showFilterBuilder(GridModel *model, QWidget *parent)
{
    // Only models with a FilterBinding can be filtered; for any other model, nothing opens.
    FilterBinding *binding = FilterBinding::of(model);
    if (!binding)
        return;
    // The dialog is modal and lives on the stack; applying goes through the binding, so nothing is
    // read back from the dialog after exec.
    FilterBuilderDialog dialog(binding, parent);
    dialog.exec();
}
