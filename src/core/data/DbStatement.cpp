/*
 * Readers shared by every driver, built on its rawText, columnClass and typed getters. text()
 * hands the raw bytes to decodeLegacyText.
 */
#include "data/DbStatement.h"

#include "app/TextCodec.h"

QString DbStatement::text(int col) const
{
    int n = 0;
    const char *p = rawText(col, &n);
    return decodeLegacyText(p, n);
}

QVariant DbStatement::value(int col) const
{
    switch (columnClass(col)) {
    case StorageClass::Integer: return QVariant(int64(col));
    case StorageClass::Real: return QVariant(real(col));
    case StorageClass::Blob: return QVariant(blob(col));
    case StorageClass::Null: return QVariant();
    // Text leaves the switch and is decoded the way text() decodes it.
    case StorageClass::Text: break;
    }
    return QVariant(text(col));
}
