#pragma once
// The storage modes of an attachment (Attachment.AttMode) and their texts
// in the mode dialog. Thread-safety: constants only.

#include <QString>
#include <QStringList>

enum class AttachmentMode {
    KeepInPlace = 0, // the chosen file stays where it is; AttName is its full path
    Copy = 1,        // a copy in the attachment folder; AttName is its file name
    Move = 2,        // the file moved into the attachment folder
    InBook = 3,      // the bytes in AttAttach; AttName empty; written with AttMode NULL (read as 3)
};

inline constexpr AttachmentMode kDefaultAttachmentMode = AttachmentMode::Copy;

// A server book's files go into the book by default: a copy under this
// computer's attachment folder would open here only, and the server's
// backup would not hold it.
inline constexpr AttachmentMode defaultAttachmentMode(bool serverBook)
{
    return serverBook ? AttachmentMode::InBook : kDefaultAttachmentMode;
}

// The texts of the mode dialog, in mode order; "[默认]" marks the default
// of the kind of book.
inline QStringList attachmentModeTexts(bool serverBook = false)
{
    using namespace Qt::StringLiterals;
    if (serverBook)
        return {u"不复制原文件，直接使用原文件"_s, u"将复制原文件到系统文件夹下，并使用新文件"_s,
            u"将原文件移动到系统文件夹下，并使用新文件 [不推荐]"_s, u"将原文件添加到系统数据库中 [默认]"_s};
    return {u"不复制原文件，直接使用原文件"_s, u"将复制原文件到系统文件夹下，并使用新文件 [默认]"_s,
        u"将原文件移动到系统文件夹下，并使用新文件 [不推荐]"_s, u"将原文件添加到系统数据库中 [不推荐]"_s};
}

// Said on a server book beside a mode that keeps the file on this computer.
inline QString localAttachmentWarning()
{
    using namespace Qt::StringLiterals;
    return u"其他用户将不能打开这样保存的附件：文件只留在这台电脑上，服务器账本中只记下它的位置，"
           "备份数据库也不包括它。"_s;
}
