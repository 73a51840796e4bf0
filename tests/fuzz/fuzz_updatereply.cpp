// The update server's reply and its information file, both from the network.
#include "FuzzSupport.h"

#include "update/UpdateReply.h"
#include "update/UpgradeInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzAppDir();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const UpdateReply reply = UpdateReply::fromReply(QString::fromUtf8(bytes));
    reply.noticeLines();
    UpgradeInfo::parse(bytes, QUrl(QStringLiteral("http://www.veskcont.com/update/f_veskcont.inf")));
    return 0;
}
