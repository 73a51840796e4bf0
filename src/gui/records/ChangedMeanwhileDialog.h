#pragma once
// Says that a save was refused because another user changed the record
// since the form read it, with the fields where what the user typed and
// what the other user saved differ (栏目, 您输入的, 其他用户保存的). The
// typed values stay in the form; saved again, they replace the other
// user's.
//
// Thread-safety: GUI thread only.

#include <QDate>
#include <QDialog>
#include <QList>
#include <optional>

class QTableWidget;

class ChangedMeanwhileDialog : public QDialog {
    Q_OBJECT
public:
    // One field the two hold differently, as the form shows it.
    struct Difference {
        QString caption;
        QString typed;
        QString stored;
    };

    // The fields that differ, in the order compared. Values are shown as the
    // form's boxes show them; a field without a caption is not shown.
    class Differences {
    public:
        void compare(const QString &caption, const QString &typed, const QString &stored);
        void compare(const QString &caption, const std::optional<double> &typed, const std::optional<double> &stored);
        void compare(const QString &caption, const QDate &typed, const QDate &stored);
        const QList<Difference> &list() const { return m_list; }

    private:
        void add(const QString &caption, const QString &typed, const QString &stored);

        QList<Difference> m_list;
    };

    ChangedMeanwhileDialog(const QString &message, const QList<Difference> &differences, QWidget *parent = nullptr);

    // Shows the refusal: this dialog when fields differ, else only the
    // message (the other user changed nothing the form shows).
    static void tell(const QString &message, const QList<Difference> &differences, QWidget *parent);
    // What the refusal adds to the store's message.
    static QString advice();

    QTableWidget *table() const { return m_table; }

private:
    QTableWidget *m_table = nullptr;
};
