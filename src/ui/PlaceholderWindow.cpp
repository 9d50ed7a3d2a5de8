/*
 * Builds the placeholder content: one centred line of plain text in a padded vertical layout.
 */
#include "ui/PlaceholderWindow.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderWindow::PlaceholderWindow(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* line = new QLabel(QString::fromLatin1(kText), this);
    line->setObjectName(QStringLiteral("placeholderText"));
    // Plain text, so markup in the line is never rendered.
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    layout->setContentsMargins(40, 30, 40, 30);
}
