// The version as people read it and as the update server knows it.

#include "app/ProgramInfo.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestProgramInfo : public QObject {
    Q_OBJECT
private slots:
    void versionTexts();
};

void TestProgramInfo::versionTexts()
{
    // --version prints what the about box shows; the wire keeps the digits.
    QCOMPARE(versionLine(), u"VeskCont 2.8.2.0"_s);
    QCOMPARE(programVersion(), u"2.8.2.0"_s);
    QCOMPARE(programVersionNumber(), u"2820"_s);
}

QTEST_GUILESS_MAIN(TestProgramInfo)
#include "tst_programinfo.moc"
