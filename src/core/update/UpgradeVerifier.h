#pragma once
// Checks a downloaded update against its information file before anything
// is installed: the size, the SHA-256 and the Ed25519ph signature made with
// the maker's release key. Reads the file in pieces. Any thread.

#include "update/UpgradeInfo.h"

#include <QByteArray>
#include <QString>

class UpgradeVerifier {
public:
    enum Result { Ok, Unreadable, WrongSize, WrongHash, WrongSignature };

    // The public half of the maker's release key (32 bytes).
    static QByteArray builtInPublicKey();

    static Result verify(const QString &path, const UpgradeInfo &info, const QByteArray &publicKey);
};
