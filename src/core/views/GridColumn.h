#pragma once
// One column of a list grid as VIEWCFG describes it.

#include <QString>

// Cell editor of a column (VIEWCFG.DisplayFormat). Codes not listed are Text.
enum class EditorKind {
    Text = 1,
    Combo = 2,
    Date = 3,
    Calc = 4,
    Currency = 5,
    Picture = 6, // the field's bytes shown as a JPEG image, read-only
    Memo = 8,
    Check = 9,
    Time = 10, // hours and minutes only
};

// Footer summary kind (VIEWCFG.FKind). Codes not listed are None.
enum class FooterKind { None = 0, Sum = 1, Min = 2, Max = 3, Count = 4, Avg = 5 };

EditorKind editorKindFromCode(int displayFormat);
FooterKind footerKindFromCode(int fkind);

struct GridColumn {
    QString id;      // table name + field without "." + suffix
    QString field;   // bound field (VIEWCFG.OldFieldName)
    QString caption; // header text
    int width = 60;  // pixels, at least 20
    bool editable = false; // IsModify
    EditorKind editor = EditorKind::Text;
    bool visible = true;
    bool isKey = false;       // bound to the key field "ID"
    bool alwaysHidden = false; // "ID" or "QueryID": never shown, not offered
    bool hasFooter = false;
    FooterKind footerKind = FooterKind::None;
    QString footerFormat; // FFormat; empty = the grid's default
    int valueType = 0;    // VIEWCFG.ValueType (1 text, 4/5 numeric)
};

// Narrowest column the grid shows.
constexpr int kMinColumnWidth = 20;
