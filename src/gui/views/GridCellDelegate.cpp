#include "views/GridCellDelegate.h"
#include "data/BookSchema.h"

#include "i18n/ComponentTexts.h"
#include "views/GridModel.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QTimeEdit>

using namespace Qt::StringLiterals;

namespace {
EditorKind kindOf(const QModelIndex &index)
{
    const auto *m = qobject_cast<const GridModel *>(index.model());
    if (!m || index.column() < 0 || index.column() >= m->columnCount())
        return EditorKind::Text;
    return m->column(index.column()).editor;
}

class LocalizedMenuFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        auto *line = qobject_cast<QLineEdit *>(watched);
        auto *plain = qobject_cast<QPlainTextEdit *>(watched);
        QWidget *viewportOwner = nullptr;
        if (!plain && watched->parent())
            plain = qobject_cast<QPlainTextEdit *>(watched->parent());
        if (!line && !plain)
            return false;
        viewportOwner = line ? static_cast<QWidget *>(line) : static_cast<QWidget *>(plain);
        QMenu menu(viewportOwner);
        const bool readOnly = line ? line->isReadOnly() : plain->isReadOnly();
        const bool hasSel = line ? line->hasSelectedText() : plain->textCursor().hasSelection();
        QAction *cut = menu.addAction(componentText("cxSMenuItemCaptionCut"));
        QAction *copy = menu.addAction(componentText("cxSMenuItemCaptionCopy"));
        QAction *paste = menu.addAction(componentText("cxSMenuItemCaptionPaste"));
        QAction *del = menu.addAction(componentText("cxSMenuItemCaptionDelete"));
        cut->setEnabled(hasSel && !readOnly);
        copy->setEnabled(hasSel);
        paste->setEnabled(!readOnly);
        del->setEnabled(hasSel && !readOnly);
        QAction *chosen = menu.exec(static_cast<QContextMenuEvent *>(event)->globalPos());
        if (line) {
            if (chosen == cut)
                line->cut();
            else if (chosen == copy)
                line->copy();
            else if (chosen == paste)
                line->paste();
            else if (chosen == del)
                line->del();
        } else {
            if (chosen == cut)
                plain->cut();
            else if (chosen == copy)
                plain->copy();
            else if (chosen == paste)
                plain->paste();
            else if (chosen == del)
                plain->textCursor().removeSelectedText();
        }
        return true;
    }
};
} // namespace

GridCellDelegate::GridCellDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void GridCellDelegate::localizeContextMenu(QWidget *editor)
{
    auto *filter = new LocalizedMenuFilter(editor);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(editor))
        plain->viewport()->installEventFilter(filter);
    editor->installEventFilter(filter);
}

QWidget *GridCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QWidget *editor = nullptr;
    switch (kindOf(index)) {
    case EditorKind::Check:
    case EditorKind::Picture:
        return nullptr;
    case EditorKind::Combo: {
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        if (box->lineEdit())
            localizeContextMenu(box->lineEdit());
        editor = box;
        break;
    }
    case EditorKind::Date: {
        auto *date = new QDateEdit(parent);
        date->setCalendarPopup(true);
        date->setDisplayFormat(bookDateFormat);
        editor = date;
        break;
    }
    case EditorKind::Time: {
        auto *time = new QTimeEdit(parent);
        time->setDisplayFormat(u"HH:mm"_s);
        editor = time;
        break;
    }
    case EditorKind::Currency: {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setPrefix(u"￥"_s);
        spin->setDecimals(2);
        spin->setRange(-1e13, 1e13);
        spin->setGroupSeparatorShown(true);
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor = spin;
        break;
    }
    case EditorKind::Calc: {
        auto *line = new QLineEdit(parent);
        auto *v = new QDoubleValidator(line);
        v->setLocale(QLocale::c());
        line->setValidator(v);
        line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        localizeContextMenu(line);
        editor = line;
        break;
    }
    case EditorKind::Memo: {
        auto *memo = new QPlainTextEdit(parent);
        localizeContextMenu(memo);
        editor = memo;
        break;
    }
    default: {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        localizeContextMenu(line);
        editor = line;
        break;
    }
    }
    Q_UNUSED(option);
    return editor;
}

void GridCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(Qt::EditRole);
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        box->setEditText(v.toString());
    } else if (auto *date = qobject_cast<QDateEdit *>(editor)) {
        date->setDate(v.toDate().isValid() ? v.toDate() : QDate::currentDate());
    } else if (auto *time = qobject_cast<QTimeEdit *>(editor)) {
        time->setTime(v.toTime().isValid() ? v.toTime() : QTime(0, 0));
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        spin->setValue(v.toDouble());
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        memo->setPlainText(v.toString());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(v.isNull() ? QString() : v.toString());
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void GridCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor))
        model->setData(index, box->currentText());
    else if (auto *date = qobject_cast<QDateEdit *>(editor))
        model->setData(index, date->date());
    else if (auto *time = qobject_cast<QTimeEdit *>(editor))
        model->setData(index, time->time());
    else if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor))
        model->setData(index, spin->value());
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
        model->setData(index, memo->toPlainText());
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        model->setData(index, line->text());
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

void GridCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    if (qobject_cast<QPlainTextEdit *>(editor)) {
        QRect r = option.rect;
        r.setHeight(std::max(r.height() * 5, 90));
        r.setWidth(std::max(r.width(), 200));
        editor->setGeometry(r);
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (kindOf(index) != EditorKind::Picture) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    QStyledItemDelegate::paint(painter, opt, index);
    const QByteArray bytes = index.data(Qt::EditRole).toByteArray();
    if (bytes.isEmpty())
        return;
    const QString key = u"vesk-grid-pic-%1-%2"_s.arg(qHash(bytes)).arg(bytes.size());
    QPixmap pix;
    if (!QPixmapCache::find(key, &pix)) {
        if (!pix.loadFromData(bytes, "JPEG") && !pix.loadFromData(bytes))
            return;
        QPixmapCache::insert(key, pix);
    }
    const QRect area = option.rect.adjusted(1, 1, -1, -1);
    const QPixmap scaled = pix.scaled(area.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter->drawPixmap(area.x() + (area.width() - scaled.width()) / 2,
                        area.y() + (area.height() - scaled.height()) / 2, scaled);
}
