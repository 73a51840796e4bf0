#include "app/AppEnv.h"
#include "data/Db.h"
#include "data/books/FilePassword.h"
#include "records/CalendarExport.h"
#include "records/ExportIcsCommand.h"
#include "records/PayPlan.h"
#include "support/TestBook.h"

#include <QBuffer>
#include <QFile>
#include <QtTest>

#include <libical/ical.h>

using namespace Qt::StringLiterals;

namespace {
struct Event {
    QDate start;
    QDate end;
    QString summary;
};

// The events of a calendar file, read back by libical, by UID.
QMap<QString, Event> readBack(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = f.readAll();
    QMap<QString, Event> out;
    icalcomponent *cal = icalparser_parse_string(text.constData());
    if (!cal)
        return out;
    for (icalcomponent *ev = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); ev;
         ev = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
        const icaltimetype s = icalcomponent_get_dtstart(ev);
        const icaltimetype e = icalcomponent_get_dtend(ev);
        out.insert(QString::fromUtf8(icalcomponent_get_uid(ev)),
                   {s.is_date ? QDate(s.year, s.month, s.day) : QDate(),
                    e.is_date ? QDate(e.year, e.month, e.day) : QDate(),
                    QString::fromUtf8(icalcomponent_get_summary(ev))});
    }
    icalcomponent_free(cal);
    return out;
}

struct Fixture {
    TestBook book;
    QString a, b;
    qint64 plan = 0;
    Fixture()
    {
        a = book.addContract({{u"ContNumber"_s, u"HT-1"_s}, {u"ContName"_s, u"设备,安装;调试"_s},
                              {u"ContEnd"_s, u"2024-12-31"_s}, {u"ContType"_s, u"付款"_s}, {u"RangeEdit"_s, 0}});
        b = book.addContract({{u"ContNumber"_s, u"HT-2"_s}, {u"ContName"_s, u"无期限"_s}, {u"RangeEdit"_s, 0}});
        book.addContract({{u"ContNumber"_s, u"HT-3"_s}, {u"ContName"_s, u"隐藏"_s}, {u"ContEnd"_s, u"2024-06-01"_s},
                          {u"RangeEdit"_s, 100}});
        PayPlanStore store(book.db);
        plan = store.add({0, a, QDate(2024, 7, 1), 1234.5, u"首期"_s});
        store.add({0, b, QDate(2024, 8, 1), 10, {}});
    }
};
} // namespace

class TestCalendarExport : public QObject {
    Q_OBJECT
private slots:
    void init() { AppEnv::setNow(QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC)); }
    void eventsReadBack();
    void sameUidsEveryExport();
    void booksShareOneCalendar();
    void unwritableFileLeavesNothing();
    void commandLine_data();
    void commandLine();
};

void TestCalendarExport::eventsReadBack()
{
    Fixture f;
    const QString path = f.book.filePath(u"合同.ics"_s);
    const CalendarCount n = exportCalendar(f.book.db, path);
    QCOMPARE(n.contractEnds, 1);
    QCOMPARE(n.installments, 2);
    const QMap<QString, Event> events = readBack(path);
    QCOMPARE(events.size(), 3);
    const Event end = events.value(u"vesk-end-%1@veskcont"_s.arg(f.a));
    QCOMPARE(end.start, QDate(2024, 12, 31));
    QCOMPARE(end.end, QDate(2025, 1, 1));
    QCOMPARE(end.summary, u"合同到期：HT-1 设备,安装;调试"_s);
    QCOMPARE(events.value(u"vesk-plan-%1-%2@veskcont"_s.arg(f.a).arg(f.plan)).summary,
             u"计划付款：HT-1 设备,安装;调试 ￥1,234.50"_s);
    QCOMPARE(events.value(u"vesk-plan-%1-%2@veskcont"_s.arg(f.b).arg(f.plan + 1)).summary,
             u"计划收款：HT-2 无期限 ￥10.00"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("BEGIN:VCALENDAR\r\n"));
    QVERIFY(text.endsWith("END:VCALENDAR\r\n"));
    QVERIFY(text.contains("设备\\,安装\\;调试"));
    QVERIFY(text.contains("DTSTAMP:20240501T080000Z"));
}

void TestCalendarExport::sameUidsEveryExport()
{
    Fixture f;
    const QString first = f.book.filePath(u"1.ics"_s);
    const QString second = f.book.filePath(u"2.ics"_s);
    exportCalendar(f.book.db, first);
    f.book.db.exec(u"UPDATE Contract SET ContEnd = '2025-01-31' WHERE ID = ?"_s, {f.a});
    exportCalendar(f.book.db, second);
    const QMap<QString, Event> before = readBack(first);
    const QMap<QString, Event> after = readBack(second);
    QCOMPARE(after.keys(), before.keys());
    QCOMPARE(after.value(u"vesk-end-%1@veskcont"_s.arg(f.a)).start, QDate(2025, 1, 31));
}

// Two books' files read into one calendar: every installment and end date
// keeps its own event, though each book numbers its installments from 1.
void TestCalendarExport::booksShareOneCalendar()
{
    Fixture one;
    Fixture two;
    QCOMPARE(two.plan, one.plan);
    const QString first = one.book.filePath(u"一.ics"_s);
    const QString second = two.book.filePath(u"二.ics"_s);
    exportCalendar(one.book.db, first);
    exportCalendar(two.book.db, second);
    const QStringList uidsOne = readBack(first).keys();
    const QStringList uidsTwo = readBack(second).keys();
    QCOMPARE(uidsOne.size(), 3);
    QCOMPARE(uidsTwo.size(), 3);
    for (const QString &uid : uidsOne)
        QVERIFY2(!uidsTwo.contains(uid), qPrintable(uid));

    // The same UIDs at the next export.
    exportCalendar(two.book.db, first);
    QCOMPARE(readBack(first).keys(), uidsTwo);
}

void TestCalendarExport::unwritableFileLeavesNothing()
{
    Fixture f;
    const QString path = f.book.filePath(u"no such folder/x.ics"_s);
    QVERIFY_THROWS_EXCEPTION(CalendarError, exportCalendar(f.book.db, path));
    QVERIFY(!QFile::exists(path));
}

void TestCalendarExport::commandLine_data()
{
    QTest::addColumn<QString>("password"); // the book's; empty: none
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("stdinText");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("errorStart");
    QTest::newRow("plain book") << QString() << QStringList() << QByteArray() << 0 << QString();
    QTest::newRow("protected, no option") << u"pw"_s << QStringList() << QByteArray("pw\n") << 1 << u"合同数据库“"_s;
    QTest::newRow("protected, right") << u"pw"_s << QStringList{u"--password-stdin"_s} << QByteArray("pw\r\n") << 0
                                      << QString();
    QTest::newRow("protected, wrong") << u"pw"_s << QStringList{u"--password-stdin"_s} << QByteArray("PW\n") << 1
                                      << u"密码不正确"_s;
    QTest::newRow("unknown option") << QString() << QStringList{u"--all"_s} << QByteArray() << 2 << u"不认识的选项"_s;
    QTest::newRow("missing file") << QString() << QStringList{u"only-one"_s} << QByteArray() << 2 << u"用法："_s;
}

void TestCalendarExport::commandLine()
{
    QFETCH(QString, password);
    QFETCH(QStringList, options);
    QFETCH(QByteArray, stdinText);
    QFETCH(int, exitCode);
    QFETCH(QString, errorStart);
    Fixture f;
    if (!password.isEmpty())
        storePassword(f.book.db, password, {});
    const QString out = f.book.filePath(u"cli.ics"_s);
    QStringList args{f.book.path};
    if (!options.contains(u"only-one"_s))
        args << out;
    for (const QString &o : options)
        if (o != u"only-one"_s)
            args << o;
    QBuffer in(&stdinText);
    in.open(QIODevice::ReadOnly);
    QString said, errors;
    QTextStream outStream(&said), errStream(&errors);
    QCOMPARE(runExportIcs(args, in, outStream, errStream), exitCode);
    outStream.flush();
    errStream.flush();
    QCOMPARE(QFile::exists(out), exitCode == 0);
    if (exitCode == 0) {
        QVERIFY(errors.isEmpty());
        QVERIFY(said.startsWith(u"日历已导出到"_s));
        QCOMPARE(readBack(out).size(), 3);
    } else {
        QVERIFY2(errors.startsWith(errorStart), qPrintable(errors));
    }

    // A file that is no book.
    if (QTest::currentDataTag() == QByteArray("plain book")) {
        QFile junk(f.book.filePath(u"junk.vsk"_s));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write(QByteArray(4096, 'x'));
        junk.close();
        errors.clear();
        QCOMPARE(runExportIcs({junk.fileName(), f.book.filePath(u"j.ics"_s)}, in, outStream, errStream), 1);
        errStream.flush();
        QVERIFY(!errors.isEmpty());
        QVERIFY(!QFile::exists(f.book.filePath(u"j.ics"_s)));
    }
}

QTEST_GUILESS_MAIN(TestCalendarExport)
#include "tst_calendarexport.moc"
