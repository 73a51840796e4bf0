#include "records/CalendarExport.h"

#include "app/AppEnv.h"
#include "app/ProgramInfo.h"
#include "data/BookSchema.h"
#include "data/Db.h"
#include "records/PayPlan.h"
#include "views/NumberFormat.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>

#include <libical/ical.h>

using namespace Qt::StringLiterals;

namespace {
// One serialised component; libical's own buffer is copied and freed.
QByteArray serialise(icalcomponent *c)
{
    char *text = icalcomponent_as_ical_string_r(c);
    QByteArray out(text);
    icalmemory_free_buffer(text);
    return out;
}

icaltimetype icalDate(const QDate &d)
{
    icaltimetype t = icaltime_null_date();
    t.year = d.year();
    t.month = d.month();
    t.day = d.day();
    return t;
}

QByteArray event(const QString &uid, const QDate &day, const QString &summary, const icaltimetype &stamp)
{
    icalcomponent *ev = icalcomponent_new_vevent();
    icalcomponent_add_property(ev, icalproperty_new_uid(uid.toUtf8().constData()));
    icalcomponent_add_property(ev, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(ev, icalproperty_new_dtstart(icalDate(day)));
    // All day: the end is the next day, not included.
    icalcomponent_add_property(ev, icalproperty_new_dtend(icalDate(day.addDays(1))));
    icalcomponent_add_property(ev, icalproperty_new_summary(summary.toUtf8().constData()));
    icalcomponent_add_property(ev, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
    const QByteArray text = serialise(ev);
    icalcomponent_free(ev);
    return text;
}

QString contractTitle(const QString &number, const QString &name)
{
    return (number.trimmed() + u' ' + name.trimmed()).trimmed();
}

void write(QSaveFile &file, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size())
        throw CalendarError(u"日历文件“%1”写入失败：%2"_s.arg(QDir::toNativeSeparators(file.fileName()),
                                                             file.errorString()));
}
} // namespace

CalendarCount exportCalendar(Db &db, const QString &path, int level)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw CalendarError(u"无法创建日历文件“%1”：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));

    // The calendar's own lines, then each event as it is read: a large book
    // never has all its events in memory.
    icalcomponent *cal = icalcomponent_new_vcalendar();
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal, icalproperty_new_prodid("-//VeskCont//青杉合同管理//ZH"));
    icalcomponent_add_property(cal, icalproperty_new_calscale("GREGORIAN"));
    QByteArray head = serialise(cal);
    icalcomponent_free(cal);
    const QByteArray end = "END:VCALENDAR\r\n";
    if (head.endsWith(end))
        head.chop(end.size());
    write(file, head);

    const icaltimetype stamp =
        icaltime_from_timet_with_zone(AppEnv::now().toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
    CalendarCount count;
    {
        Stmt st(db, u"SELECT ID, ContNumber, ContName, ContEnd FROM Contract "
                    "WHERE (RangeEdit < ?) AND (ContEnd IS NOT NULL) ORDER BY ContEnd, ID"_s);
        st.bind(1, level);
        while (st.step()) {
            const QDate day = QDate::fromString(st.text(3).left(10), bookDateFormat);
            if (!day.isValid())
                continue;
            write(file, event(u"vesk-end-%1@veskcont"_s.arg(st.text(0)), day,
                              u"合同到期：%1"_s.arg(contractTitle(st.text(1), st.text(2))), stamp));
            ++count.contractEnds;
        }
    }
    if (db.tableExists(PayPlanStore::tableName())) {
        Stmt st(db, u"SELECT P.ID, P.PlanDate, P.PlanAmount, C.ContNumber, C.ContName, C.ContType, C.ID "
                    "FROM VeskPayPlan AS P JOIN Contract AS C ON C.ID = P.ContID "
                    "WHERE (C.RangeEdit < ?) AND (P.PlanDate IS NOT NULL) ORDER BY P.PlanDate, P.ID"_s);
        st.bind(1, level);
        while (st.step()) {
            const QDate day = QDate::fromString(st.text(1).left(10), bookDateFormat);
            if (!day.isValid())
                continue;
            const QString kind = st.text(5) == u"付款"_s ? u"计划付款"_s : u"计划收款"_s;
            // The row ID counts from 1 in every book; the contract's GUID
            // keeps two books' installments apart.
            write(file, event(u"vesk-plan-%1-%2@veskcont"_s.arg(st.text(6)).arg(st.value(0).toLongLong()), day,
                              u"%1：%2 %3"_s.arg(kind, contractTitle(st.text(3), st.text(4)),
                                                formatNumber(st.value(2).toDouble(), moneyPattern())),
                              stamp));
            ++count.installments;
        }
    }
    write(file, end);
    if (!file.commit())
        throw CalendarError(u"日历文件“%1”保存失败：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString()));
    return count;
}
