#pragma once
// Chinese interface texts of the list grids, the filter builder, the cell
// editors and the navigator, keyed by fixed text identifiers
// (cxSFilterOperatorEqual, scxGridNoDataInfoText, ...). Every such text shown
// by our grid layer is read through componentText().
//
// Thread-safety: the table is built once; localizeComponentTexts() and
// setComponentText() belong to the GUI thread, componentText() may be read
// from any thread when no one is writing.

#include <QString>
#include <QStringView>

#include <span>

struct ComponentTextEntry {
    const char *id;
    const char16_t *text;
};

// The fixed table of 141 pairs, in the order in which they are set.
std::span<const ComponentTextEntry> componentTextTable();

// Sets all texts from the table (again): called once at start-up, before any
// list is built. Texts replaced through setComponentText() are reset.
void localizeComponentTexts();

// The text of one identifier; an unknown identifier yields itself so a typo
// shows on screen instead of an empty label.
QString componentText(const QString &id);
QString componentText(const char *id);
bool hasComponentText(const QString &id);

// Replaces one text (for a single list or a test).
void setComponentText(const QString &id, const QString &text);


