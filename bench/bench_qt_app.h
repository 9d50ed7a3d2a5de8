#pragma once

// The one QCoreApplication a link benchmark needs for its event loop and
// worker threads, made on first use.

#include <QCoreApplication>

inline QCoreApplication& benchApp()
{
    static int argc = 1;
    static char name[] = "quorvane_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}
