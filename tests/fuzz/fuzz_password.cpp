// The password as an older book stores it (scrambled text) and as ours does.
#include "FuzzSupport.h"

#include "data/books/FilePassword.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzAppDir();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\n');
    const QString stored = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));
    const QString typed = cut < 0 ? QString() : QString::fromUtf8(bytes.mid(cut + 1));
    if (const auto plain = unscramblePassword(stored)) {
        // An old password that unscrambles is accepted when typed as read.
        if (!passwordMatches(stored, *plain))
            __builtin_trap();
    }
    passwordMatches(stored, typed);
    return 0;
}
