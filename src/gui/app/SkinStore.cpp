#include "app/SkinStore.h"
#include "app/ObjectNames.h"

#include <QApplication>
#include <algorithm>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

using namespace Qt::StringLiterals;

namespace {
int g_active = SkinStore::noSkin;
// The desktop's style and palette, taken before the first skin replaces them.
QString g_desktopStyle;
QPalette g_desktopPalette;

// Style sheets cannot colour links: the dark skins get light ones through
// the palette, or help pages and link labels would be blue on black.
QPalette skinPalette(int number)
{
    QPalette pal = g_desktopPalette;
    const auto &items = SkinStore::menuItems();
    const auto item = std::find_if(items.begin(), items.end(), [number](const auto &i) { return i.number == number; });
    if (item != items.end() && item->dark) {
        pal.setColor(QPalette::Link, QColor(0x7c, 0xc4, 0xff));
        pal.setColor(QPalette::LinkVisited, QColor(0xc8, 0xa8, 0xff));
    }
    return pal;
}
} // namespace

const QList<SkinStore::Item> &SkinStore::menuItems()
{
    static const QList<Item> items = {
        {noSkin, u"取消皮肤"_s, ObjectNames::BXItemNoskin},
        {0, u"LE4黑"_s, ObjectNames::BXItemSkin0, true},
        {1, u"LE4蓝"_s, ObjectNames::BXItemSkin1},
        {2, u"Longhorn"_s, ObjectNames::BXItemSkin2},
        {3, u"Vista黑"_s, ObjectNames::BXItemSkin3, true},
        {4, u"Vista白"_s, ObjectNames::BXItemSkin4},
    };
    return items;
}

QString SkinStore::styleSheet(int number)
{
    if (!isSkin(number))
        return {};
    QFile file(u":/skins/skin%1.qss"_s.arg(number));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool SkinStore::apply(int number)
{
    if (!isSkin(number)) {
        if (g_active != noSkin) {
            qApp->setStyleSheet(QString());
            if (!g_desktopStyle.isEmpty())
                QApplication::setStyle(g_desktopStyle);
            QApplication::setPalette(g_desktopPalette);
        }
        g_active = noSkin;
        return true;
    }
    const QString sheet = styleSheet(number);
    if (sheet.isEmpty())
        return false;
    if (g_active == noSkin) {
        g_desktopStyle = QApplication::style()->name();
        g_desktopPalette = QApplication::palette();
    }
    if (QApplication::style()->name().compare(u"fusion"_s, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    QApplication::setPalette(skinPalette(number));
    qApp->setStyleSheet(sheet);
    g_active = number;
    return true;
}

int SkinStore::active() { return g_active; }
