#pragma once
// The contract form's suggestion lists (earlier names, parties and contact
// people) of the open book. Reading them means five DISTINCT scans of the
// whole Contract table, seconds on a large book, so they are read once per
// opened book on a thread of their own and then kept; each saved contract
// adds its texts. A form never waits: until the lists are in it offers
// none, and it is told when they arrive.
//
// Thread-safety: GUI thread only; the reading thread hands its result over
// through a queued call.

#include "records/ContractStore.h"

#include <QObject>
#include <memory>

class Db;
class QThread;

class SuggestionCache : public QObject {
    Q_OBJECT
public:
    // The cache of what `db` has open now, made (and its reading started) on
    // first use. A book opened again gets a fresh one.
    static SuggestionCache *of(Db &db);
    // The cache of `db` when one exists for what it has open, else null.
    static SuggestionCache *existing(const Db &db);

    ~SuggestionCache() override;

    bool isReady() const { return m_ready; }
    // Empty lists until ready.
    const ContractStore::Suggestions &lists() const { return m_lists; }
    // A saved contract's texts join their lists, in the lists' order, each
    // text once. Kept for the lists still being read.
    void add(const ContractStore::Suggestions &texts);

signals:
    // The lists have been read (or could not be: they stay empty then).
    void ready();

private:
    SuggestionCache(const QString &path, quint64 serial);
    void start();
    void take(const ContractStore::Suggestions &read);

    QString m_path;
    quint64 m_serial;
    bool m_ready = false;
    ContractStore::Suggestions m_lists;
    ContractStore::Suggestions m_pending;
    QThread *m_thread = nullptr;
    struct Reader;
    std::shared_ptr<Reader> m_reader;
};
