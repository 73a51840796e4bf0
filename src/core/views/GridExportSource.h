#pragma once
// A list model seen through the columns the grid shows, in their on-screen
// order, for the exporters.
//
// Thread-safety: GUI thread only.

#include "views/ExportSource.h"

#include <QList>

class GridModel;

class GridExportSource : public ExportSource {
public:
    struct Column {
        int column = 0; // model column
        int width = 60; // pixels
    };
    GridExportSource(const GridModel &model, const QList<Column> &columns, const QString &title = QString());

    QString title() const override { return m_title; }

    int columnCount() const override { return int(m_columns.size()); }
    QString caption(int column) const override;
    Kind kind(int column) const override;
    int widthPixels(int column) const override { return m_columns.at(column).width; }
    int rowCount() const override;
    void appendText(int row, int column, QByteArray &out) const override;
    bool number(int row, int column, double *value) const override;

private:
    const GridModel &m_model;
    QList<Column> m_columns;
    QList<Kind> m_kinds;
    QString m_title;
};
