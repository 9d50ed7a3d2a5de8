#pragma once

// The debug window's content below its header: a divider, then the
// unidentified display-frame bytes ("%02hhx " each) and the hardware flags
// byte in eight binary digits of the connection its frame selects. Each
// value shows only while a live connection is selected; the labels always
// stand.
//
// Threads: main thread only. Lifetime: a child of its window's content; the
// frame and the registry outlive it.

#include <QByteArray>
#include <QString>
#include <QWidget>

#include "ui/SignalSet.h"

class Connection;
class HWStatusFlags;
class PanelFrame;
class QLabel;

// Two lower-case hexadecimal digits and a blank per byte.
QString unidentifiedBytesText(const QByteArray& bytes);

class DebugPanel : public QWidget {
    Q_OBJECT

public:
    explicit DebugPanel(PanelFrame& frame, QWidget* parent = nullptr);

    QLabel* bytesLabel() const { return bytesLabel_; }
    QLabel* bytesText() const { return bytesText_; }
    QLabel* flagsLabel() const { return flagsLabel_; }
    QLabel* flagsText() const { return flagsText_; }

    void refresh();

private:
    void rewatch(Connection* connection);
    void rewatchFlags(HWStatusFlags* flags);

    PanelFrame& frame_;
    SignalSet watches_;
    SignalSet flagsWatches_;
    QLabel* bytesLabel_ = nullptr;
    QLabel* bytesText_ = nullptr;
    QLabel* flagsLabel_ = nullptr;
    QLabel* flagsText_ = nullptr;
};
