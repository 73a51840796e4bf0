#pragma once
// Acts on the modal window a command is about to open: f runs once the
// event loop has shown it (the command's exec() is then waiting).

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

template <class F> void onModal(F f)
{
    QTimer::singleShot(0, [f] {
        QWidget *w = QApplication::activeModalWidget();
        QVERIFY(w);
        f(w);
    });
}
