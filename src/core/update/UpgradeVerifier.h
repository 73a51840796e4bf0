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

    static constexpr int publicKeySize = 32;
    // The public half of the maker's release key, given to the build as
    // VESK_RELEASE_KEY (64 hex digits); empty when the build had none.
    static QByteArray builtInPublicKey();

    static Result verify(const QString &path, const UpgradeInfo &info, const QByteArray &publicKey);
};
