#pragma once
// The row indicator at the left of a list: either the 1-based number of each
// row in the displayed order (the contract list), or a plain indicator
// marking the current row. Its width is set by the list, not by the numbers.

#include <QHeaderView>

class RowIndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit RowIndicatorHeader(QWidget *parent = nullptr);

    void setRowNumbers(bool on);
    bool rowNumbers() const { return m_numbers; }
    void setIndicatorWidth(int width);
    int indicatorWidth() const { return m_width; }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    bool m_numbers = false;
    int m_width = 12;
};
