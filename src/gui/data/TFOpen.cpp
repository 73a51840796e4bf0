#include "data/TFOpen.h"

#include "app/AppEnv.h"
#include "app/Prompts.h"
#include "data/BookFiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFOpen::TFOpen(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"TFOpen"_s);
    setWindowTitle(u"viredu"_s);

    auto *label = new QLabel(u"要使用viredu，您需要打开一个现有文件或者新建一个文件。"_s, this);
    label->setObjectName(u"Label1"_s);
    label->setWordWrap(true);

    auto *open = new QPushButton(u"打开文件(&O)..."_s, this);
    open->setObjectName(u"BitBtn1"_s);
    open->setDefault(true);
    auto *create = new QPushButton(u"新建文件(&N)..."_s, this);
    create->setObjectName(u"BitBtn2"_s);
    auto *quit = new QPushButton(u"退出(&X)"_s, this);
    quit->setObjectName(u"BitBtn3"_s);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addWidget(create);
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addSpacing(12);
    layout->addLayout(buttons);

    connect(open, &QPushButton::clicked, this, &TFOpen::openClicked);
    connect(create, &QPushButton::clicked, this, &TFOpen::newClicked);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFOpen::openClicked()
{
    const QString file = Prompts::current().openFile(u"打开文件"_s, AppEnv::appDir(), BookFileFilter());
    if (file.isEmpty())
        return;
    m_path = file;
    m_newFile = false;
    accept();
}

void TFOpen::newClicked()
{
    const QString file = Prompts::current().saveFile(u"新建文件"_s, AppEnv::appDir(), BookFileFilter());
    if (file.isEmpty())
        return;
    m_path = WithBookExtension(file);
    m_newFile = true;
    accept();
}
