#pragma once

// The latest transport event of a connection. Written only by the
// connection's three transport callbacks (under the connection's status lock,
// since they arrive on several threads) and read by their log lines.

#include "link/CommunicationsDelegate.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct StatusDescriptor {
    enumCMAlertLevel AlertLevel = enumCMAlertLevel::Nominal;
    enumInfoMessages State = enumInfoMessages::Closed;
    int64_t txByteCount = 0;
    int64_t rxByteCount = 0;
    QByteArray txData;
    QByteArray rxData;
    enumInfoMessages EventID = enumInfoMessages::Closed;
    QString EventMsg;

    bool operator==(const StatusDescriptor&) const = default;
};
