#include "app/StartupCommand.h"

using namespace Qt::StringLiterals;

bool StartupCommand::isCommandWord(const QString &text)
{
    return text == u"createLink"_s || text == u"deskLink"_s || text == u"startLink"_s;
}

StartupCommand StartupCommand::parse(const QStringList &args)
{
    StartupCommand cmd;
    if (args.isEmpty())
        return cmd;
    if (isCommandWord(args.first())) {
        cmd.kind = CommandWord;
        cmd.word = args.first();
        return cmd;
    }
    cmd.kind = DataFile;
    cmd.path = args.join(u' ');
    return cmd;
}
