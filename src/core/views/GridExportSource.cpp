/*
 * Serves a GridModel to the exporters through a chosen list of model columns. An exporter's column
 * index maps to a model column through m_columns. Rows are the model's view rows, so sorting and
 * filtering carry over to the export.
 */
#include "views/GridExportSource.h"

#include "views/GridModel.h"

GridExportSource::GridExportSource(const GridModel &model, const QList<Column> &columns, const QString &title)
    : m_model(model), m_columns(columns), m_title(title)
{
    // Kinds are fixed once, here. A Currency editor wins over date and number. isNumericColumn
    // looks at the rows loaded at construction time.
    for (const Column &c : m_columns) {
        const GridColumn &col = m_model.column(c.column);
        if (col.editor == EditorKind::Currency)
            m_kinds << Kind::Money;
        else if (m_model.isDateColumn(c.column))
            m_kinds << Kind::Date;
        else if (m_model.isNumericColumn(c.column))
            m_kinds << Kind::Number;
        else
            m_kinds << Kind::Text;
    }
}

QString GridExportSource::caption(int column) const { return m_model.column(m_columns.at(column).column).caption; }

ExportSource::Kind GridExportSource::kind(int column) const { return m_kinds.at(column); }

int GridExportSource::rowCount() const { return m_model.rowCount(); }

void GridExportSource::appendText(int row, int column, QByteArray &out) const
{
    m_model.appendDisplayUtf8(row, m_columns.at(column).column, out);
}

bool GridExportSource::number(int row, int column, double *value) const
{
    // A non-numeric or null cell returns false and leaves *value untouched.
    return m_model.numericValue(row, m_columns.at(column).column, value);
}
