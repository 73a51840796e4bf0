/*
 * Collects the fields both users changed as display strings, shows them in a four-column table
 * with a keep-which choice per row, and returns the columns whose stored value the user chose to
 * keep. Differences formats each compared pair the way the form shows it and drops fields without
 * a caption. decide() only warns when the list is empty, and otherwise runs the table modally. Row
 * i of the table, m_choices[i] and m_columns[i] describe the same field, and keptStored() relies
 * on that.
 */
#include "records/ChangedMeanwhileDialog.h"

#include "app/ObjectNames.h"
#include "app/Prompts.h"
#include "views/NumberFormat.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// An empty cell is easily missed, and a screen reader says nothing for it.
QString shown(const QString &text) { return text.isEmpty() ? u"（空）"_s : text; }

const QString kTyped = u"您输入的"_s;
const QString kStored = u"其他用户保存的"_s;
} // namespace

void ChangedMeanwhileDialog::Differences::add(const QString &column, const QString &caption, const QString &typed,
                                              const QString &stored)
{
    // A field without a caption has no box in the form, so it is not listed. Both values pass
    // through shown(), so an empty one reads as （空）.
    if (!caption.isEmpty())
        m_list.append({column, caption, shown(typed), shown(stored)});
}

void ChangedMeanwhileDialog::Differences::compare(const QString &column, const QString &caption,
                                                  const QString &typed, const QString &stored)
{
    if (typed != stored)
        add(column, caption, typed, stored);
}

void ChangedMeanwhileDialog::Differences::compare(const QString &column, const QString &caption,
                                                  const std::optional<double> &typed,
                                                  const std::optional<double> &stored)
{
    // Two empty amounts are equal too (nullopt equals nullopt), so a blank left blank on both
    // sides is not listed.
    if (typed == stored)
        return;
    // A missing amount becomes an empty string, which add() then shows as （空）.
    auto money = [](const std::optional<double> &v) { return v ? formatNumber(*v, moneyPattern()) : QString(); };
    QString a = money(typed);
    QString b = money(stored);
    // Amounts that differ only after the second decimal are shown with every digit.
    if (a == b) {
        a = typed ? plainNumberText(*typed) : QString();
        b = stored ? plainNumberText(*stored) : QString();
    }
    add(column, caption, a, b);
}

void ChangedMeanwhileDialog::Differences::compare(const QString &column, const QString &caption, double typed,
                                                  double stored)
{
    // Plain amounts go through the optional overload, so their comparison and display match those
    // of optional ones.
    compare(column, caption, std::optional(typed), std::optional(stored));
}

void ChangedMeanwhileDialog::Differences::compare(const QString &column, const QString &caption, const QDate &typed,
                                                  const QDate &stored)
{
    // A null date gives an empty string from toString, which is then shown as （空）.
    if (typed != stored)
        add(column, caption, typed.toString(u"yyyy-MM-dd"_s), stored.toString(u"yyyy-MM-dd"_s));
}

QString ChangedMeanwhileDialog::conflictAdvice()
{
    return u"其他用户修改的其他栏目已经填入窗口，您修改的栏目保留您输入的内容；下表的栏目两人都修改了，"
           "请逐栏选择要保留的内容，然后再次点击“保存”。"_s;
}

QString ChangedMeanwhileDialog::mergedAdvice()
{
    return u"其他用户的修改已经填入窗口，您修改的栏目保留您输入的内容，请再次点击“保存”。"_s;
}

ChangedMeanwhileDialog::ChangedMeanwhileDialog(const QString &message, const QList<Difference> &conflicts,
                                               QWidget *parent)
    : QDialog(parent)
{
    setObjectName(ObjectNames::dlgChangedMeanwhile);
    setWindowTitle(u"提示"_s);

    auto *text = new QLabel(message + u'\n' + conflictAdvice(), this);
    text->setObjectName(ObjectNames::lblChangedMeanwhile);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    // One row per conflict. The fourth column holds a combo box, not an item.
    m_table = new QTableWidget(int(conflicts.size()), 4, this);
    m_table->setObjectName(ObjectNames::grdChangedMeanwhile);
    m_table->setAccessibleName(u"两人都修改了的栏目"_s);
    m_table->setAccessibleDescription(message);
    m_table->setHorizontalHeaderLabels({u"栏目"_s, kTyped, kStored, u"保留"_s});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(true);
    for (int row = 0; row < conflicts.size(); ++row) {
        const Difference &d = conflicts.at(row);
        int col = 0;
        // Columns 0 to 2 take caption, typed and stored in that order. col ends at 3, the column
        // of the combo box.
        for (const QString &cell : {d.caption, d.typed, d.stored})
            m_table->setItem(row, col++, new QTableWidgetItem(cell));
        auto *choice = new QComboBox(m_table);
        // Index 0 keeps the typed value and index 1 the stored one; keptStored() tests for 1.
        choice->addItems({kTyped, kStored});
        choice->setAccessibleName(u"“%1”保留"_s.arg(d.caption));
        m_table->setCellWidget(row, col, choice);
        // Appended in row order, parallel to m_columns, so index i of either list belongs to table
        // row i.
        m_choices << choice;
        m_columns << d.column;
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->resizeRowsToContents();
    // Tab goes through the choices, not into the cells.
    m_table->setTabKeyNavigation(false);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(text);
    lay->addWidget(m_table, 1);
    lay->addWidget(buttons);
    resize(640, 320);
}

QStringList ChangedMeanwhileDialog::keptStored() const
{
    QStringList out;
    // Walks the rows in order, so the result follows the order in which the conflicts were given.
    for (int i = 0; i < m_choices.size(); ++i)
        if (m_choices.at(i)->currentIndex() == 1)
            out << m_columns.at(i);
    return out;
}

QStringList ChangedMeanwhileDialog::decide(const QString &message, const QList<Difference> &conflicts,
                                           QWidget *parent)
{
    // With no conflict left to choose, the message and the merged advice are shown as a warning,
    // and no column takes the stored value.
    if (conflicts.isEmpty()) {
        Prompts::current().warn(message + u'\n' + mergedAdvice(), u"提示"_s);
        return {};
    }
    ChangedMeanwhileDialog dialog(message, conflicts, parent);
    // Closed without 确定, the choices shown still hold: the form is not saved until 保存.
    dialog.exec();
    // The return value of exec() is not looked at; keptStored() reads each combo as it stands.
    return dialog.keptStored();
}
