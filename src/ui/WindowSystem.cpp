/*
 * Makes the X11 choice before Qt reads its environment.
 */
#include "ui/WindowSystem.h"

#include <QByteArray>
#include <QtGlobal>

void prepareWindowSystem()
{
    qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
}
