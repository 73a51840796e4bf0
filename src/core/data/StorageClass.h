#pragma once
// How a value is stored: the SQLite storage class its QVariant type maps
// to. Every writer of values (statements, the list's row store) and both
// drivers use it.

#include <QVariant>

enum class StorageClass { Null, Integer, Real, Text, Blob };
StorageClass storageClassOf(const QVariant &value);
