#pragma once

// The debug window's content below its header: a divider, then the
// selected connection's unidentified display-frame bytes ("%02hhx " each)
// and its hardware flags byte in eight binary digits. Each value shows only
// while a live connection is selected; the labels always stand.
//
// Threads: main thread only. Lifetime: a child of its window's content; the
// registry outlives it.

// Qt first: moc reads the store headers only after Qt's own.
#include <QByteArray>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include "store/Uuid.h"

#include <optional>
#include <vector>

class DMRoot;
class QLabel;

// Two lower-case hexadecimal digits and a blank per byte.
QString unidentifiedBytesText(const QByteArray& bytes);

class DebugPanel : public QWidget {
    Q_OBJECT

public:
    explicit DebugPanel(DMRoot& dataModel, QWidget* parent = nullptr);
    ~DebugPanel() override;

    void setSelectedConnection(std::optional<qvstore::Uuid> connectionID);
    const std::optional<qvstore::Uuid>& selectedConnection() const { return selection_; }

    QLabel* bytesLabel() const { return bytesLabel_; }
    QLabel* bytesText() const { return bytesText_; }
    QLabel* flagsLabel() const { return flagsLabel_; }
    QLabel* flagsText() const { return flagsText_; }

    void refresh();

private:
    void rewatch();

    DMRoot& dataModel_;
    std::optional<qvstore::Uuid> selection_;
    std::vector<QMetaObject::Connection> watches_;
    QLabel* bytesLabel_ = nullptr;
    QLabel* bytesText_ = nullptr;
    QLabel* flagsLabel_ = nullptr;
    QLabel* flagsText_ = nullptr;
};
