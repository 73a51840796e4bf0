#include "records/ChangedMeanwhileDialog.h"

#include "app/ObjectNames.h"
#include "app/Prompts.h"
#include "views/NumberFormat.h"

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
} // namespace

void ChangedMeanwhileDialog::Differences::add(const QString &caption, const QString &typed, const QString &stored)
{
    if (!caption.isEmpty())
        m_list.append({caption, shown(typed), shown(stored)});
}

void ChangedMeanwhileDialog::Differences::compare(const QString &caption, const QString &typed, const QString &stored)
{
    if (typed != stored)
        add(caption, typed, stored);
}

void ChangedMeanwhileDialog::Differences::compare(const QString &caption, const std::optional<double> &typed,
                                                  const std::optional<double> &stored)
{
    if (typed == stored)
        return;
    auto money = [](const std::optional<double> &v) { return v ? formatNumber(*v, moneyPattern()) : QString(); };
    QString a = money(typed);
    QString b = money(stored);
    // Amounts that differ only after the second decimal are shown with every digit.
    if (a == b) {
        a = typed ? plainNumberText(*typed) : QString();
        b = stored ? plainNumberText(*stored) : QString();
    }
    add(caption, a, b);
}

void ChangedMeanwhileDialog::Differences::compare(const QString &caption, const QDate &typed, const QDate &stored)
{
    if (typed != stored)
        add(caption, typed.toString(u"yyyy-MM-dd"_s), stored.toString(u"yyyy-MM-dd"_s));
}

QString ChangedMeanwhileDialog::advice()
{
    return u"您输入的内容仍在窗口中。再次点击“保存”将保存您输入的内容，替换其他用户的修改；"
           "要保留其他用户的修改，请关闭窗口，不保存。"_s;
}

ChangedMeanwhileDialog::ChangedMeanwhileDialog(const QString &message, const QList<Difference> &differences,
                                               QWidget *parent)
    : QDialog(parent)
{
    setObjectName(ObjectNames::dlgChangedMeanwhile);
    setWindowTitle(u"提示"_s);

    auto *text = new QLabel(message + u'\n' + advice() + u"\n下表是两者不同的栏目："_s, this);
    text->setObjectName(ObjectNames::lblChangedMeanwhile);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    m_table = new QTableWidget(int(differences.size()), 3, this);
    m_table->setObjectName(ObjectNames::grdChangedMeanwhile);
    m_table->setAccessibleName(u"不同的栏目"_s);
    m_table->setAccessibleDescription(message);
    m_table->setHorizontalHeaderLabels({u"栏目"_s, u"您输入的"_s, u"其他用户保存的"_s});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setWordWrap(true);
    for (int row = 0; row < differences.size(); ++row) {
        const Difference &d = differences.at(row);
        int col = 0;
        for (const QString &cell : {d.caption, d.typed, d.stored})
            m_table->setItem(row, col++, new QTableWidgetItem(cell));
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->resizeRowsToContents();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"确定"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(text);
    lay->addWidget(m_table, 1);
    lay->addWidget(buttons);
    resize(560, 320);
}

void ChangedMeanwhileDialog::tell(const QString &message, const QList<Difference> &differences, QWidget *parent)
{
    if (differences.isEmpty()) {
        Prompts::current().warn(message + u'\n' + advice(), u"提示"_s);
        return;
    }
    ChangedMeanwhileDialog dialog(message, differences, parent);
    dialog.exec();
}
