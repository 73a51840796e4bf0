#pragma once
// One reply of the update server: a short text of tags. The reply is read
// from after its first empty line (when it has one); each tag counts at its
// first occurrence. Pure functions, any thread.

#include <QString>
#include <QStringList>

struct UpdateReply {
    bool haveBroadcast = false;
    bool newFeature = false;  // read, no effect
    bool bigBugFixed = false; // read, no effect
    bool betaVersion = false; // read, no effect
    bool haveUpgrade = false;
    QString version;    // one character per version part
    QString lastUpdate; // build text
    QString upComment;  // the two characters "\n" separate lines
    QString broadComment;
    QString upUrl;
    QString broadUrl;

    // Lines joined with CR LF after each line (CR, LF and CR LF all end a
    // line); everything up to and including the first empty line dropped.
    static QString body(const QString &reply);
    // Reads the tags of an already split body.
    static UpdateReply parse(const QString &body);
    // body() then parse().
    static UpdateReply fromReply(const QString &reply) { return parse(body(reply)); }

    // link when it opens a web page (http or https), else empty: the reply
    // may come over plain HTTP, and a file: or other link must not be opened.
    static QString webLink(const QString &link);

    // The lines of the update notice: the version line, a rule of "-" ten
    // longer, then the release notes one line per piece.
    QStringList noticeLines() const;
};
