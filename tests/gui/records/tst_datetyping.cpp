// Dates typed on the keyboard into every date box of the program: the
// contract form, the payment form, the plan dialog and the filter builder.
// Whatever separators the user types, the date lands in the box it was
// typed into and nothing reaches the next field.

#include "app/AppEnv.h"
#include "app/ObjectNames.h"
#include "data/Db.h"
#include "records/ContractForm.h"
#include "records/InstallmentDialog.h"
#include "records/PaymentForm.h"
#include "support/FormInput.h"
#include "support/ScriptedPrompts.h"
#include "support/TestBook.h"
#include "views/DateBox.h"
#include "views/FilterBinding.h"
#include "views/FilterBuilderDialog.h"
#include "views/GridModel.h"
#include "views/ViewConfig.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
namespace N = ObjectNames;

namespace {
// Fixed "today" that init() installs before every row and cleanup() clears, so boxes that fall
// back to the current date behave the same on every run.
const QDate kToday(2024, 12, 15);
// The one date every row of steps must produce, checked as value, as shown text and, for contract
// and filter, as stored or built result.
const QDate kTyped(2027, 2, 28);

// Clicks into the year (0), month (1) or day (2) of the box's text.
void clickSection(DateBox *box, int section)
{
    auto *edit = box->findChild<QLineEdit *>();
    // Offsets of each section's second character in a "yyyy-MM-dd" text: year starts at 0, month
    // at 5 and day at 8, giving 1, 6 and 9.
    const int at[] = {1, 6, 9};
    // Into the middle of the section's second character; the text starts
    // a few pixels in.
    const QFontMetrics fm = edit->fontMetrics();
    // An empty box has no text, so padding to ten characters keeps text.at(9) valid; on an empty
    // box, section 2 is found from nine spaces' width plus half a space.
    const QString text = edit->text().leftJustified(10);
    // x is a 2-pixel margin, plus the width of everything before the target character, plus half
    // that character's width.
    const int x = 2 + fm.horizontalAdvance(text.left(at[section])) + fm.horizontalAdvance(text.at(at[section])) / 2;
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
}

void choose(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, so it is emitted by hand to reach handlers that
    // listen only for a user's choice.
    emit box->activated(i);
}

// One window holding a date box, made as the program makes it.
struct Place {
    // Members are destroyed in reverse order, so the window goes first, then the model it was
    // bound to, then the book holding the database.
    TestBook book;
    std::unique_ptr<GridModel> model;
    std::unique_ptr<QWidget> window;
    // Not owned: it points into the window's own child tree and stays null if no box is found.
    DateBox *box = nullptr;
    // Filled only for "payment", whose form is opened for an existing contract.
    QString contractId;

    explicit Place(const QString &where)
    {
        if (where == u"contract"_s) {
            auto *form = new ContractForm(book.db);
            form->openNew();
            window.reset(form);
            box = child<DateBox>(form, N::DedtContEnd);
        } else if (where == u"payment"_s) {
            contractId = book.addContract({{u"ContName"_s, u"合同"_s}, {u"RangeEdit"_s, 0}});
            auto *form = new PaymentForm(book.db);
            form->openNew(contractId);
            window.reset(form);
            box = child<DateBox>(form, N::DedtTrDate);
        } else if (where == u"plan"_s) {
            window = std::make_unique<InstallmentDialog>(PlanInstallment{0, u"A"_s, kToday, 0, QString()});
            box = child<DateBox>(window.get(), N::DedtPlanDate);
        } else {
            book.addContract({{u"ContName"_s, u"合同"_s}, {u"ContEnd"_s, u"2014-09-30"_s}, {u"RangeEdit"_s, 0}});
            model = std::make_unique<GridModel>();
            // The grid model is given the Contract columns and rows so that the filter dialog can
            // offer them through its binding.
            model->setColumns(loadGridColumns(book.db, u"Contract"_s, u"con"_s));
            model->setTableName(u"Contract"_s);
            model->open(book.db, {u"SELECT CI.* FROM Contract AS CI"_s, {}});
            auto *dialog = new FilterBuilderDialog(FilterBinding::of(model.get()));
            window.reset(dialog);
            dialog->show();
            // A condition row is added, then column and operator are picked by their shown text;
            // choose fails the row if either text is absent.
            QTest::mouseClick(child<QPushButton>(dialog, N::btnAddCondition), Qt::LeftButton);
            choose(child<QComboBox>(dialog, N::cboxColumn), u"截止日期"_s);
            choose(child<QComboBox>(dialog, N::cboxOperator), u"大于"_s);
            // Several boxes may carry this name; only one visible to the dialog is taken, the last
            // such one if more than one are visible.
            for (DateBox *b : dialog->findChildren<DateBox *>(u"edtValue1"_s))
                if (b->isVisibleTo(dialog))
                    box = b;
        }
    }
};
} // namespace

class TestDateTyping : public QObject {
    Q_OBJECT
private slots:
    void init() { AppEnv::setToday(kToday); }
    void cleanup() { AppEnv::setToday(QDate()); }
    void typedDateStaysInItsBox_data();
    void typedDateStaysInItsBox();
};

void TestDateTyping::typedDateStaysInItsBox_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("empty");
    // What the user does: "@n" clicks into section n, anything else is typed.
    QTest::addColumn<QStringList>("steps");
    // Each entry pairs a row name with its steps, and every one must end in kTyped.
    const QList<std::pair<const char *, QStringList>> typings = {
        {"2027-02-28", {u"@0"_s, u"2027-02-28"_s}},
        {"2027/2/28", {u"@0"_s, u"2027/2/28"_s}},
        {"20270228", {u"@0"_s, u"20270228"_s}},
        {"section by section", {u"@0"_s, u"2027"_s, u"@1"_s, u"02"_s, u"@2"_s, u"28"_s}},
        {"separators alone step", {u"@0"_s, u"2027"_s, u"@0"_s, u"-"_s, u"02"_s, u"-28"_s}},
    };
    // Four places times two fill states times five typings make 40 rows, named like "plan, empty,
    // 20270228".
    for (const QString &where : {u"contract"_s, u"payment"_s, u"plan"_s, u"filter"_s})
        for (bool empty : {true, false})
            for (const auto &[name, steps] : typings)
                QTest::addRow("%s, %s, %s", qPrintable(where), empty ? "empty" : "filled", name)
                    << where << empty << steps;
}

void TestDateTyping::typedDateStaysInItsBox()
{
    QFETCH(QString, where);
    QFETCH(bool, empty);
    QFETCH(QStringList, steps);
    ScriptedPrompts user;
    Place place(where);
    QVERIFY(place.box);
    DateBox *box = place.box;
    // A filled box holds a day February lacks.
    box->setValue(empty ? QDate() : QDate(2026, 5, 31));
    QWidget *window = place.window.get();
    window->show();
    window->activateWindow();
    // Keys and clicks reach the box only once its window is active, so the row waits for that
    // before setting focus.
    QVERIFY(QTest::qWaitForWindowActive(window));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // Only the contract form has this combo; it must stay empty, which shows no typed character
    // spilled into the next field.
    auto *cash = where == u"contract"_s ? child<QComboBox>(window, N::cboxContCash) : nullptr;

    for (const QString &step : steps) {
        if (step.startsWith(u'@'))
            clickSection(box, step.mid(1).toInt());
        else
            QTest::keyClicks(box, step);
        // A separator that moved focus out of the box would fail here, with the offending step in
        // the message.
        QVERIFY2(box->hasFocus(), qPrintable(step));
    }
    QCOMPARE(box->value(), kTyped);
    QCOMPARE(box->text(), u"2027-02-28"_s);
    if (cash)
        QCOMPARE(cash->currentText(), QString());

    // Tab still leaves the box, and the date it shows is the one kept.
    QTest::keyClick(box, Qt::Key_Tab);
    QTRY_VERIFY(!box->hasFocus());
    QCOMPARE(box->value(), kTyped);

    // The contract form is completed with its other fields and saved, so the typed end date can be
    // checked in the database.
    if (where == u"contract"_s) {
        auto *form = static_cast<ContractForm *>(window);
        typeText(child<QLineEdit>(form, N::EdtContNumber), u"HT-1"_s);
        typeText(child<QLineEdit>(form, N::EdtContName), u"合同"_s);
        typeText(child<QLineEdit>(form, N::EdtContAName), u"甲方"_s);
        typeText(child<QLineEdit>(form, N::EdtContBName), u"乙方"_s);
        child<QComboBox>(form, N::cboxContType)->setEditText(u"付款"_s);
        typeText(child<QLineEdit>(form, N::CedtContTotal), u"100"_s);
        form->save(RecordForm::AfterSave::Close);
        // No prompt text may have come up during the save.
        QCOMPARE(user.texts(), QStringList());
        QCOMPARE(place.book.db.scalar(u"SELECT ContEnd FROM Contract"_s).toString(), u"2027-02-28"_s);
        // coalesce turns NULL into '', so a null and an empty cash value both pass.
        QCOMPARE(place.book.db.scalar(u"SELECT coalesce(ContCash, '') FROM Contract"_s).toString(), QString());
    } else if (where == u"filter"_s) {
        auto *dialog = static_cast<FilterBuilderDialog *>(window);
        // The first condition of the root group must hold the typed date, in the same text form as
        // the box shows.
        QCOMPARE(dialog->filter().root().items.at(0).values, QStringList{u"2027-02-28"_s});
    }
}

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file and not in a
// header.
QTEST_MAIN(TestDateTyping)
#include "tst_datetyping.moc"
