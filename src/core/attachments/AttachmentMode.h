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

// The texts of the mode dialog, in mode order.
inline QStringList attachmentModeTexts()
{
    using namespace Qt::StringLiterals;
    return {u"不复制原文件，直接使用原文件"_s, u"将复制原文件到系统文件夹下，并使用新文件 [默认]"_s,
        u"将原文件移动到系统文件夹下，并使用新文件 [不推荐]"_s, u"将原文件添加到系统数据库中 [不推荐]"_s};
}
