/*
 * Shows the selected connection's unidentified bytes in hexadecimal and its flags byte in binary
 * digits under a divider. Changes of the frame's selection or flags object drop the old signal
 * watch, attach a new one and recompute both texts, so refresh is the only place that writes the
 * value labels.
 */
#include "ui/panels/DebugPanel.h"

#include "link/Connection.h"
#include "link/PanelDerivation.h"
#include "ui/panels/PanelFrame.h"
#include "ui/widgets/FormParts.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

// Each byte yields exactly three characters, which the reserve matches: byte 0x4A gives "4a " from
// high nibble 4 and low nibble 10. Empty input gives an empty string.
QString unidentifiedBytesText(const QByteArray& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    QString text;
    text.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        // Going through unsigned char keeps the shift and mask results in 0..15 for bytes above
        // 127, which a plain char could make negative.
        const auto b = static_cast<unsigned char>(byte);
        text += QLatin1Char(kDigits[b >> 4]);
        text += QLatin1Char(kDigits[b & 0x0F]);
        text += QLatin1Char(' ');
    }
    return text;
}

namespace {

// Plain text the user can select, to copy it into a report.
QLabel* selectableLabel(const QString& text, QWidget* parent)
{
    QLabel* label = formparts::plainLabel(text, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

DebugPanel::DebugPanel(PanelFrame& frame, QWidget* parent) : QWidget(parent), frame_(frame)
{
    setObjectName(QStringLiteral("DebugPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addSpacing(5);
    column->addWidget(divider);
    column->addSpacing(5);

    auto* rows = new QGridLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(0);
    bytesLabel_ = selectableLabel(QStringLiteral("Unidentified bytes: "), this);
    bytesText_ = selectableLabel(QString(), this);
    flagsLabel_ = selectableLabel(QStringLiteral("Flags: "), this);
    flagsText_ = selectableLabel(QString(), this);
    rows->addWidget(bytesLabel_, 0, 0);
    rows->addWidget(bytesText_, 0, 1);
    rows->addWidget(flagsLabel_, 1, 0);
    rows->addWidget(flagsText_, 1, 1);
    // The empty third column takes all spare width, so labels and texts stay packed at the left.
    rows->setColumnStretch(2, 1);
    column->addLayout(rows);

    connect(&frame_, &PanelFrame::selectedConnectionChanged, this, &DebugPanel::rewatch);
    connect(&frame_, &PanelFrame::flagsObjectChanged, this, &DebugPanel::rewatchFlags);
    // Both watches are set up once by hand with the current objects, because the signals report
    // only later changes.
    rewatch(frame_.selectedConnection());
    rewatchFlags(frame_.flagsObject());
}

void DebugPanel::rewatch(Connection* connection)
{
    // The previous connection's watch is dropped first, so a replaced connection can no longer
    // call refresh.
    watches_.reset();
    if (connection)
        watches_.connect(&connection->UIP, &UIProperties::unknownBytesChanged, this, &DebugPanel::refresh);
    refresh();
}

void DebugPanel::rewatchFlags(HWStatusFlags* flags)
{
    // Another flags object: its own byte signal from now on.
    flagsWatches_.reset();
    if (flags)
        flagsWatches_.connect(flags, &HWStatusFlags::flagsChanged, this, &DebugPanel::refresh);
    refresh();
}

void DebugPanel::refresh()
{
    const Connection* connection = frame_.selectedConnection();
    QString bytes;
    QString flags;
    if (connection) {
        bytes = unidentifiedBytesText(connection->UIP.unknownBytes());
        if (const auto& f = connection->UIP.flags())
            flags = QString::fromStdString(binaryDigits(f->flags()));
    }
    // Texts are set only when they differ. Without a connection both become empty, and the flags
    // text also stays empty when the connection has no flags object.
    if (bytesText_->text() != bytes)
        bytesText_->setText(bytes);
    if (flagsText_->text() != flags)
        flagsText_->setText(flags);
}
