#include "views/ToolIcons.h"
#include "app/ObjectNames.h"

#include <QAction>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QMenu>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {
const QHash<QString, QString> &pictures()
{
    using namespace ObjectNames;
    static const QHash<QString, QString> byName = {
        {actContInsert, u"add"_s},      {actTrdInset, u"add"_s},        {actContEdit, u"edit"_s},
        {actTrdEdit, u"edit"_s},        {actContDelete, u"delete"_s},   {actTrdDelete, u"delete"_s},
        {actAttRemove, u"delete"_s},    {actContRefresh, u"refresh"_s}, {actTrdRefresh, u"refresh"_s},
        {actContAdvSeach, u"search"_s}, {actTrdAdvSeach, u"search"_s},  {mnuContSet, u"settings"_s},
        {mnuTrdSet, u"settings"_s},     {mnuContExport, u"export"_s},   {mnuTrdExport, u"export"_s},
        {actContExit, u"exit"_s},       {btnExit, u"exit"_s},           {actAttAdd, u"attach"_s},
        {actAttOpen, u"open"_s},        {actAttSaveAs, u"saveas"_s},    {btnSave, u"saveas"_s},
        {btnSelectAll, u"selectall"_s}, {btnClear, u"clear"_s},   {actContOverview, u"overview"_s},
    };
    return byName;
}
} // namespace

void setToolIcons(QToolBar *bar)
{
    for (QAction *a : bar->actions()) {
        const QString name = a->menu() ? a->menu()->objectName() : a->objectName();
        const QString picture = pictures().value(name);
        const QString path = u":/app/tool/%1.png"_s.arg(picture);
        if (!picture.isEmpty() && QFile::exists(path))
            a->setIcon(QIcon(path));
    }
}
