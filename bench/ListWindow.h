#pragma once
// The main window's three lists laid out at a fixed size and shown, as the
// list benchmarks paint them.

#include "views/ContractLists.h"
#include "views/DataGrid.h"

#include <QWidget>

inline void showListsLaidOut(QWidget &window, ContractLists &lists)
{
    window.resize(1200, 800);
    lists.buildColumns();
    lists.contractGrid()->setGeometry(0, 0, 1200, 500);
    lists.tradeGrid()->setGeometry(0, 500, 1200, 150);
    lists.attachGrid()->setGeometry(0, 650, 1200, 150);
    window.show();
}
