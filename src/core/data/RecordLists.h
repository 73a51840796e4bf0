#pragma once
// The list statements of the book's records, each written once: every
// contract within the access level, one contract, a contract's payments
// and attachments, one payment. Every value is bound.
//
// Thread-safety: pure functions, any thread.

#include "data/ListQuery.h"

#include <QVariant>

namespace RecordLists {
// Every contract the access level lets through, as listed before any group is chosen.
ListQuery allContracts(int level);
// The one contract with this ID (to take a saved row into a list).
ListQuery contract(const QString &id);
// A contract's payments, by payment date.
ListQuery paymentsOf(const QString &contractId);
// The one payment with this ID.
ListQuery payment(const QVariant &id);
// A contract's attachments; the stored document bytes stay in the book
// until an attachment is opened.
ListQuery attachmentsOf(const QString &contractId);
} // namespace RecordLists
