#pragma once
// What every fuzz target needs: a Qt application object (parsers use Qt's
// text codecs and file classes) and a private AppDir, made once per process.

#include "app/AppEnv.h"

#include <QCoreApplication>
#include <QTemporaryDir>

inline QTemporaryDir &fuzzAppDir()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static const bool set = [] {
        AppEnv::setAppDir(dir.path() + u'/');
        AppEnv::setTempDir(dir.path());
        return true;
    }();
    (void)set;
    return dir;
}
