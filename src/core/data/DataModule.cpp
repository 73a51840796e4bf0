/*
 * Holds the program's single data module and its window caption. announceBook and restoreCaption
 * store a caption and emit captionChanged, while announceOpened only passes the path on to
 * bookOpened.
 */
#include "data/DataModule.h"

#include "app/ProgramInfo.h"
#include "data/server/ServerAddress.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

DataModule &DataModule::instance()
{
    static DataModule module;
    return module;
}

QString DataModule::captionFor(const QString &path)
{
    // A server address shows its book title in place of a file name.
    const QString name = ServerAddress::isServerAddress(path) ? ServerAddress::bookTitle(path) : QFileInfo(path).fileName();
    return name + u" - "_s + programTitle();
}

void DataModule::announceBook(const QString &path)
{
    m_caption = captionFor(path);
    emit captionChanged(m_caption);
}

void DataModule::restoreCaption(const QString &caption)
{
    // Before any book was open the window shows the bare program title.
    m_caption = caption;
    // An empty caption is stored as empty, but the emitted caption becomes the program title.
    emit captionChanged(caption.isEmpty() ? programTitle() : caption);
}

void DataModule::announceOpened(const QString &path) { emit bookOpened(path); }
