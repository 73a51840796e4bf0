#include "update/UpgradeVerifier.h"

#include <QCryptographicHash>
#include <QFile>
#include <sodium.h>

#ifndef VESK_RELEASE_KEY
#define VESK_RELEASE_KEY ""
#endif

QByteArray UpgradeVerifier::builtInPublicKey()
{
    static_assert(publicKeySize == crypto_sign_PUBLICKEYBYTES);
    const QByteArray hex(VESK_RELEASE_KEY);
    const QByteArray key = QByteArray::fromHex(hex);
    // A malformed key counts as none: a download is never checked against garbage.
    return hex.size() == 2 * publicKeySize && key.size() == publicKeySize ? key : QByteArray();
}

UpgradeVerifier::Result UpgradeVerifier::verify(
    const QString &path, const UpgradeInfo &info, const QByteArray &publicKey)
{
    if (sodium_init() < 0)
        return Unreadable;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Unreadable;
    if (f.size() != info.size)
        return WrongSize;
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || info.signature.size() != crypto_sign_BYTES)
        return WrongSignature;

    QCryptographicHash sha(QCryptographicHash::Sha256);
    crypto_sign_state state;
    crypto_sign_init(&state);
    qint64 total = 0;
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(1 << 16);
        if (chunk.isEmpty())
            return Unreadable;
        total += chunk.size();
        sha.addData(chunk);
        crypto_sign_update(&state, reinterpret_cast<const unsigned char *>(chunk.constData()),
            static_cast<unsigned long long>(chunk.size()));
    }
    if (total != info.size)
        return WrongSize;
    if (sha.result() != info.sha256)
        return WrongHash;
    QByteArray sig = info.signature;
    if (crypto_sign_final_verify(&state, reinterpret_cast<unsigned char *>(sig.data()),
            reinterpret_cast<const unsigned char *>(publicKey.constData()))
        != 0)
        return WrongSignature;
    return Ok;
}
