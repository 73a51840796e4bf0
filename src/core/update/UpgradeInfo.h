#pragma once
// The information file of the online update, "update/f_veskcont.inf" on the
// update server: an INI text with one section [update]:
//
//   Version=2830            whole number, compared with ours by number
//   URL=https://...         the download (relative to the information file)
//   Size=123456             bytes
//   SHA256=<64 hex digits>  of the download
//   Signature=<base64>      Ed25519ph signature of the download
//                           (libsodium crypto_sign_final_create)
//   Notes=text              release notes, "\n" separating lines
//
// Keys match without regard to case. Lines starting with ';' or '#' are
// comments, and so is a ';' after a blank to the end of its line.
// Pure; any thread.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>

struct UpgradeInfo {
    qint64 version = 0;
    QUrl url;
    qint64 size = 0;
    QByteArray sha256;    // 32 bytes
    QByteArray signature; // 64 bytes
    QString notes;
    // Every download field is present and well formed.
    bool complete = false;

    // nullopt when the version number is missing or malformed. base
    // resolves a relative URL.
    static std::optional<UpgradeInfo> parse(const QByteArray &text, const QUrl &base = QUrl());
};
