#include <QApplication>
#include <clocale>
#include <cstdio>

#include "app/AppVersion.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::printf("Quorvane %s\n", BuildVersionProvider().version().c_str());
    return 0;
}
