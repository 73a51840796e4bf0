#pragma once
// A column of a list that the advanced search filter can test.

#include "views/FilterOperators.h"

#include <QString>

// One column a filter can test.
struct FilterColumn {
    QString field;   // bound field; what conditions and .flt files name
    QString caption; // shown in the builder
    FilterValueKind kind = FilterValueKind::Text;
    int source = -1; // column index handed to the value getter; -1: position in the list
};
