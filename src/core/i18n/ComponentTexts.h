#pragma once
// Chinese interface texts of the list grids, the filter builder, the cell
// editors and the navigator, keyed by the grid platform's text identifiers
// (cxSFilterOperatorEqual, scxGridNoDataInfoText, ...). Every such text shown
// by our grid layer is read through ComponentText().
//
// Thread-safety: the table is built once; LocalizeComponentTexts() and
// SetComponentText() belong to the GUI thread, ComponentText() may be read
// from any thread when no one is writing.

#include <QString>
#include <QStringView>

#include <span>

struct ComponentTextEntry {
    const char *id;
    const char16_t *text;
};

// The fixed table of 141 pairs, in the order in which they are set.
std::span<const ComponentTextEntry> ComponentTextTable();

// Sets all texts from the table (again): called once at start-up, before any
// list is built. Texts replaced through SetComponentText() are reset.
void LocalizeComponentTexts();

// The text of one identifier; an unknown identifier yields itself so a typo
// shows on screen instead of an empty label.
QString ComponentText(const QString &id);
QString ComponentText(const char *id);
bool HasComponentText(const QString &id);

// Replaces one text (for a single list or a test).
void SetComponentText(const QString &id, const QString &text);

// "Filters (*.flt)|*.flt" style filter texts as a Qt file dialog filter:
// "Filters (*.flt)".
QString DialogFilterFromComponentText(const QString &vclFilter);
