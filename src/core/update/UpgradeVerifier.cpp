#include "update/UpgradeVerifier.h"

#include <QCryptographicHash>
#include <QFile>
#include <sodium.h>

QByteArray UpgradeVerifier::builtInPublicKey()
{
    static const unsigned char key[crypto_sign_PUBLICKEYBYTES] = {
        0x6c,
        0x70,
        0xe6,
        0x2c,
        0xd7,
        0x56,
        0xe4,
        0xe6,
        0x58,
        0x83,
        0xc9,
        0x7a,
        0xbd,
        0x53,
        0x6c,
        0xa7,
        0x10,
        0x48,
        0x12,
        0xa2,
        0x83,
        0x38,
        0xcb,
        0x7d,
        0xa3,
        0x80,
        0x8e,
        0x29,
        0xc6,
        0xcb,
        0x73,
        0x01,
    };
    return QByteArray(reinterpret_cast<const char *>(key), sizeof key);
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
