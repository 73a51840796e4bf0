#pragma once
// The copies of attachments stored in the book that were written to the
// private temporary folder so the system could open them. Whichever window
// opened them, they are removed when the program ends.
//
// Thread-safety: GUI thread only.

#include <QString>
#include <QStringList>

class ExtractedCopies {
public:
    static void add(const QString &path);
    static QStringList paths();
    // Removes every copy made in this run (a file already gone is fine)
    // and forgets them; returns the paths that could not be removed.
    static QStringList removeAll();
};
