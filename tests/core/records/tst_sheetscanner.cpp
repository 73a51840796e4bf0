#include "records/SheetScanner.h"

#include <QtTest>
#include <cstring>
#include <expat.h>

namespace {
// The events of a part as one line: "<name a=v>", "</name>" and the text
// between them joined, however it came in pieces.
struct Events {
    QByteArray log;
    QByteArray text;

    void flush()
    {
        if (!text.isEmpty())
            log += "[" + text + "]";
        text.clear();
    }
    static void start(void *data, const char *name, const char **attrs)
    {
        auto &e = *static_cast<Events *>(data);
        e.flush();
        e.log += "<" + QByteArray(name);
        for (; *attrs; attrs += 2)
            e.log += " " + QByteArray(attrs[0]) + "=" + QByteArray(attrs[1]);
        e.log += ">";
    }
    static void end(void *data, const char *name)
    {
        auto &e = *static_cast<Events *>(data);
        e.flush();
        e.log += "</" + QByteArray(name) + ">";
    }
    static void characters(void *data, const char *s, int len) { static_cast<Events *>(data)->text.append(s, len); }
};

// Expat's events; empty when it finds the part bad.
QByteArray expatEvents(const QByteArray &doc)
{
    Events events;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &events);
    XML_SetElementHandler(parser, &Events::start, &Events::end);
    XML_SetCharacterDataHandler(parser, &Events::characters);
    const bool ok = XML_Parse(parser, doc.constData(), int(doc.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    events.flush();
    return ok ? events.log : QByteArray();
}

// The scanner's events with the part handed over in the pieces `cuts` make.
QByteArray scannerEvents(const QByteArray &doc, const QList<qsizetype> &cuts, SheetScanner::Result *result)
{
    Events events;
    SheetScanner scanner(&events, &Events::start, &Events::end, &Events::characters);
    qsizetype from = 0;
    *result = SheetScanner::Result::More;
    for (qsizetype to : cuts + QList<qsizetype>{doc.size()}) {
        const qsizetype n = to - from;
        std::memcpy(scanner.space(std::max<qsizetype>(n, 1)), doc.constData() + from, size_t(n));
        *result = scanner.scan(n, false);
        from = to;
        if (*result != SheetScanner::Result::More)
            return {};
    }
    *result = scanner.scan(0, true);
    events.flush();
    return events.log;
}
} // namespace

class TestSheetScanner : public QObject {
    Q_OBJECT
private slots:
    void sameAsExpat_data();
    void sameAsExpat();
};

// "read": the scanner reads it as expat does; "left": good XML it leaves to
// expat; "bad": XML expat refuses, which the scanner must never end on.
void TestSheetScanner::sameAsExpat_data()
{
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QByteArray>("kind");
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const auto sheet = [&](const QByteArray &cells) {
        return decl + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                      "<row r=\"2\">" + cells + "</row></sheetData></worksheet>";
    };
    QTest::newRow("cells") << sheet("<c r=\"A2\" s=\"1\" t=\"inlineStr\"><is><t>合同</t></is></c>"
                                    "<c r=\"B2\"><v>12.5</v></c><c r=\"C2\" t=\"s\"><v>3</v></c><c r=\"D2\"/>")
                           << QByteArray("read");
    QTest::newRow("no declaration") << QByteArray("<a><b>x</b></a>") << QByteArray("read");
    QTest::newRow("declaration, single quotes") << QByteArray("<?xml version='1.0' encoding='utf-8'?><a>x</a>")
                                                << QByteArray("read");
    QTest::newRow("blanks in tags") << QByteArray("<a \t x = 'y'\r\n z=\"w\" ><b\n/></a >") << QByteArray("read");
    QTest::newRow("references") << sheet("<c t=\"a&amp;b&#x41;&#66;\"><is><t>&lt;&gt;&amp;&quot;&apos;&#20013;&#x1D11E;</t></is></c>")
                                << QByteArray("read");
    QTest::newRow("tab and line feed in a value") << QByteArray("<a x=\"1\t2\n3\"/>") << QByteArray("read");
    QTest::newRow("characters of 1 to 4 bytes") << sheet("<c><v>a\xc3\xa9\xe4\xb8\xad\xf0\x9d\x84\x9e\xef\xbf\xbd</v></c>")
                                                << QByteArray("read");
    QTest::newRow("comment, CDATA") << QByteArray("<!-- x --><a><!-- 甲 - 乙 --><![CDATA[<&]]]>y</a><!---->\n")
                                    << QByteArray("read");
    QTest::newRow("prefixed names") << QByteArray("<x:a xmlns:x=\"u\"><x:b x:r=\"1\">t</x:b></x:a>") << QByteArray("read");
    QTest::newRow("text with > and ]") << QByteArray("<a>1 > 0 ] ]] ]> ]] ></a>") << QByteArray("read");
    QTest::newRow("]]> in text") << QByteArray("<a>x]]>y</a>") << QByteArray("bad");
    QTest::newRow("blanks around the root") << QByteArray("\n <a/>\n\t") << QByteArray("read");

    QTest::newRow("processing instruction") << QByteArray("<a><?pi x?></a>") << QByteArray("left");
    QTest::newRow("DOCTYPE") << QByteArray("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>") << QByteArray("left");
    QTest::newRow("CR in text") << QByteArray("<a>x\r\ny</a>") << QByteArray("left");
    QTest::newRow("CR in a value") << QByteArray("<a x=\"1\r\n2\"/>") << QByteArray("left");
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf<a/>") << QByteArray("left");
    QTest::newRow("other encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>")
                                    << QByteArray("left");
    QTest::newRow("name of Hanzi") << QByteArray("<a><甲>x</甲></a>") << QByteArray("left");
    QTest::newRow("character reference of CR") << QByteArray("<a>&#13;</a>") << QByteArray("read");

    QTest::newRow("mismatched tag") << QByteArray("<a><b></a></b>") << QByteArray("bad");
    QTest::newRow("unclosed") << QByteArray("<a><b></b>") << QByteArray("bad");
    QTest::newRow("two roots") << QByteArray("<a/><b/>") << QByteArray("bad");
    QTest::newRow("text after the root") << QByteArray("<a/>x") << QByteArray("bad");
    QTest::newRow("text before the root") << QByteArray("x<a/>") << QByteArray("bad");
    QTest::newRow("attribute twice") << QByteArray("<a x=\"1\" x=\"2\"/>") << QByteArray("bad");
    QTest::newRow("attributes without a blank") << QByteArray("<a x=\"1\"y=\"2\"/>") << QByteArray("bad");
    QTest::newRow("value without quotes") << QByteArray("<a x=1/>") << QByteArray("bad");
    QTest::newRow("< in a value") << QByteArray("<a x=\"<\"/>") << QByteArray("bad");
    QTest::newRow("unknown entity") << QByteArray("<a>&nbsp;</a>") << QByteArray("bad");
    QTest::newRow("& alone") << QByteArray("<a>a & b</a>") << QByteArray("bad");
    QTest::newRow("reference of NUL") << QByteArray("<a>&#0;</a>") << QByteArray("bad");
    QTest::newRow("reference of a surrogate") << QByteArray("<a>&#xD800;</a>") << QByteArray("bad");
    QTest::newRow("control character") << QByteArray("<a>\x01</a>") << QByteArray("bad");
    QTest::newRow("cut UTF-8") << QByteArray("<a>\xe4\xb8</a>") << QByteArray("bad");
    QTest::newRow("overlong UTF-8") << QByteArray("<a>\xc0\xaf</a>") << QByteArray("bad");
    QTest::newRow("UTF-8 surrogate") << QByteArray("<a>\xed\xa0\x80</a>") << QByteArray("bad");
    QTest::newRow("U+FFFE") << QByteArray("<a>\xef\xbf\xbe</a>") << QByteArray("bad");
    QTest::newRow("-- in a comment") << QByteArray("<a><!-- x -- y --></a>") << QByteArray("bad");
    QTest::newRow("CDATA outside the root") << QByteArray("<![CDATA[x]]><a/>") << QByteArray("bad");
    QTest::newRow("declaration later") << QByteArray(" <?xml version=\"1.0\"?><a/>") << QByteArray("bad");
    QTest::newRow("declaration without version") << QByteArray("<?xml encoding=\"UTF-8\"?><a/>") << QByteArray("bad");
    QTest::newRow("empty") << QByteArray() << QByteArray("bad");
    QTest::newRow("end tag alone") << QByteArray("</a>") << QByteArray("bad");
}

void TestSheetScanner::sameAsExpat()
{
    QFETCH(QByteArray, doc);
    QFETCH(QByteArray, kind);
    const QByteArray expat = expatEvents(doc);
    QCOMPARE(expat.isEmpty(), kind == "bad");
    // Cut in two at every place, and byte by byte.
    QList<QList<qsizetype>> ways;
    for (qsizetype cut = 0; cut <= doc.size(); ++cut)
        ways.append(QList<qsizetype>{cut});
    QList<qsizetype> bytes;
    for (qsizetype cut = 1; cut < doc.size(); ++cut)
        bytes.append(cut);
    ways.append(bytes);
    for (const QList<qsizetype> &cuts : std::as_const(ways)) {
        SheetScanner::Result result;
        const QByteArray events = scannerEvents(doc, cuts, &result);
        const QByteArray where = "cut at " + QByteArray::number(cuts.size() == 1 ? cuts.first() : -1);
        if (kind == "read") {
            QVERIFY2(result == SheetScanner::Result::End, where.constData());
            QCOMPARE(events, expat);
        } else {
            QVERIFY2(result == SheetScanner::Result::GiveUp, where.constData());
        }
    }
}

QTEST_GUILESS_MAIN(TestSheetScanner)
#include "tst_sheetscanner.moc"
