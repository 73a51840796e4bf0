#include "app/ProgramInfo.h"
#include "data/OpenBookDialog.h"
#include "app/ObjectNames.h"

#include "app/AppEnv.h"
#include "app/Prompts.h"
#include "data/books/BookFiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

OpenBookDialog::OpenBookDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(ObjectNames::TFOpen);
    setWindowTitle(programTitle());

    auto *label = new QLabel(u"要使用%1，您需要打开一个现有文件或者新建一个文件。"_s.arg(programTitle()), this);
    label->setObjectName(ObjectNames::Label1);
    label->setWordWrap(true);

    auto *open = new QPushButton(u"打开文件(&O)..."_s, this);
    open->setObjectName(ObjectNames::BitBtn1);
    open->setDefault(true);
    auto *create = new QPushButton(u"新建文件(&N)..."_s, this);
    create->setObjectName(ObjectNames::BitBtn2);
    auto *quit = new QPushButton(u"退出(&X)"_s, this);
    quit->setObjectName(ObjectNames::BitBtn3);
    // An office user may have no file book at all.
    auto *server = new QPushButton(u"连接服务器账本..."_s, this);
    server->setObjectName(ObjectNames::btnOpenServerBook);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(open);
    buttons->addWidget(create);
    buttons->addWidget(quit);
    buttons->addWidget(server);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addSpacing(12);
    layout->addLayout(buttons);

    connect(open, &QPushButton::clicked, this, &OpenBookDialog::openClicked);
    connect(create, &QPushButton::clicked, this, &OpenBookDialog::newClicked);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(server, &QPushButton::clicked, this, [this] {
        m_serverBook = true;
        accept();
    });
}

void OpenBookDialog::openClicked()
{
    const QString file = Prompts::current().openFile(u"打开文件"_s, AppEnv::appDir(), bookFileFilter());
    if (file.isEmpty())
        return;
    m_path = file;
    m_newFile = false;
    accept();
}

void OpenBookDialog::newClicked()
{
    const QString file = Prompts::current().saveFile(u"新建文件"_s, AppEnv::appDir(), bookFileFilter());
    if (file.isEmpty())
        return;
    m_path = withBookExtension(file);
    m_newFile = true;
    accept();
}
