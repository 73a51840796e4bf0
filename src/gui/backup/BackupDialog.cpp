/*
 * Builds the "备份" dialog from the in-memory settings and hands each button to BackupCommands. A
 * folder picked from the "更改..." menu goes into appState().settings.bakPath at once through
 * setFolder. "应用参数" sends the shown days, automatic flag and path to applyParams. "开始备份" runs that
 * same apply first and then the copy, so the copy always uses what the dialog shows.
 */
#include "backup/BackupDialog.h"

#include "app/AppState.h"
#include "app/Prompts.h"
#include "backup/BackupCommands.h"
#include "app/ObjectNames.h"
#include "backup/BookBackup.h"

#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

BackupDialog::BackupDialog(Db &book, QWidget *parent) : QDialog(parent), m_book(book)
{
    setObjectName(ObjectNames::TfDayBak);
    setWindowTitle(u"备份"_s);

    auto *pathLabel = new QLabel(u"备份目录:"_s, this);
    m_path = new QLineEdit(this);
    m_path->setObjectName(ObjectNames::edtPath);
    m_path->setReadOnly(true);
    // The path edit is read-only, so a cream base marks it as a display field; the text is set
    // black so it stays legible on that base.
    QPalette cream = m_path->palette();
    cream.setColor(QPalette::Base, QColor(0xFF, 0xFB, 0xF0));
    cream.setColor(QPalette::Text, Qt::black);
    m_path->setPalette(cream);
    pathLabel->setBuddy(m_path);

    m_showFolder = new QPushButton(u"浏览路径"_s, this);
    m_showFolder->setObjectName(ObjectNames::btn2);
    m_change = new QPushButton(u"更改..."_s, this);
    m_change->setObjectName(ObjectNames::btnPath);

    auto *daysLabel = new QLabel(u"提醒间隔天数"_s, this);
    m_days = new QSpinBox(this);
    m_days->setObjectName(ObjectNames::seDays);
    // Fewer than one day would mean a backup at every start; the stored
    // value would be read back as 5 anyway.
    m_days->setRange(1, 9999);
    daysLabel->setBuddy(m_days);
    m_auto = new QCheckBox(u"是否自动备份不弹出此窗口"_s, this);
    m_auto->setObjectName(ObjectNames::chkAuto);

    m_apply = new QPushButton(u"应用参数"_s, this);
    m_apply->setObjectName(ObjectNames::btnApply);
    // Only 开始备份 is the default: Enter starts a backup rather than applying or closing.
    m_apply->setAutoDefault(false);
    m_start = new QPushButton(u"开始备份"_s, this);
    m_start->setObjectName(ObjectNames::btnStart);
    m_start->setDefault(true);
    m_close = new QPushButton(u"关闭"_s, this);
    m_close->setObjectName(ObjectNames::btnCancel);
    m_close->setAutoDefault(false);
    m_showFolder->setAutoDefault(false);
    m_change->setAutoDefault(false);

    m_menu = new QMenu(this);
    m_menu->setObjectName(ObjectNames::pmbak);
    // The folder dialog opens at the folder of the current bakPath; an empty result (the user
    // cancelled) leaves the path as it was.
    m_menu->addAction(u"浏览..."_s, this, [this] {
        const QString folder
            = Prompts::current().chooseFolder(u"请选择文件夹"_s, BookBackup::folderFor(appState().settings.bakPath));
        if (!folder.isEmpty())
            setFolder(folder);
    });
    // Both menu entries change only the in-memory path through setFolder; Config.ini gets it at
    // the next 应用参数 or 开始备份.
    m_menu->addAction(u"默    认"_s, this, [this] { setFolder(BackupCommands::defaultPath()); });
    m_menu->addAction(u"我的文档"_s, this, [this] { setFolder(BackupCommands::documentsPath()); });

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(18);
    grid->addWidget(pathLabel, 0, 0);
    grid->addWidget(m_path, 0, 1, 1, 3);
    auto *pathButtons = new QHBoxLayout;
    pathButtons->addStretch(1);
    pathButtons->addWidget(m_showFolder);
    pathButtons->addWidget(m_change);
    grid->addLayout(pathButtons, 1, 1, 1, 3);
    grid->addWidget(daysLabel, 2, 0);
    grid->addWidget(m_days, 2, 1);
    grid->addWidget(m_auto, 3, 1, 1, 3);
    grid->setColumnStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_apply);
    buttons->addStretch(1);
    buttons->addWidget(m_start);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 24);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    resize(590, 352);

    // The fields start from the in-memory settings, so a folder chosen earlier this session shows
    // even if it was never written to Config.ini.
    const AppSettings &s = appState().settings;
    m_path->setText(s.bakPath);
    m_days->setValue(s.bakDays);
    m_auto->setChecked(s.bakAuto);

    // Uses the shown text, which setFolder keeps equal to settings.bakPath.
    connect(m_showFolder, &QPushButton::clicked, this, [this] { BackupCommands::showFolder(m_path->text()); });
    // The menu pops up at the mouse position rather than under the button.
    connect(m_change, &QPushButton::clicked, this, [this] { m_menu->popup(QCursor::pos()); });
    connect(m_apply, &QPushButton::clicked, this, &BackupDialog::apply);
    connect(m_start, &QPushButton::clicked, this, &BackupDialog::startBackup);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

// Writes memory before the edit; closing with 关闭 does not undo it, so the new folder stays in
// memory for the rest of the session.
void BackupDialog::setFolder(const QString &bakPath)
{
    appState().settings.bakPath = bakPath;
    m_path->setText(bakPath);
}

// Reads all three values from the widgets at click time.
void BackupDialog::apply() { BackupCommands::applyParams(m_days->value(), m_auto->isChecked(), m_path->text()); }

void BackupDialog::startBackup()
{
    // Applying first saves and uses the shown settings; the copy's result is not used here, since
    // BackupCommands says the outcome itself.
    apply();
    BackupCommands::startBackup(m_book, this);
}
