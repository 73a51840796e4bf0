/*
 * Maps a QVariant to the SQLite storage class it is written as: invalid or null values give Null,
 * and any type the switch does not list falls to Text.
 */
#include "data/StorageClass.h"

StorageClass storageClassOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return StorageClass::Null;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return StorageClass::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return StorageClass::Real;
    case QMetaType::QByteArray:
        return StorageClass::Blob;
    default:
        // Dates too: QVariant writes them "yyyy-MM-dd".
        return StorageClass::Text;
    }
}
