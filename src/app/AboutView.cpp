/*
 * Builds the about window's content as one column: a fixed-size picture, the centred product name
 * and a mouse-selectable version line. The widget then gets a fixed size of kWidth by the height
 * its layout needs at that width. fitHeight runs once at the end of the constructor and again on
 * every font or style change, so the height keeps up with the text's current metrics.
 */
#include "app/AboutView.h"

#include "app/AppVersion.h"
#include "ui/TextStyles.h"
#include "ui/widgets/FormParts.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// Shared by the name and the version line so both stay centred within the column's width.
QLabel* centredLabel(const QString& text, QWidget* parent)
{
    QLabel* label = formparts::plainLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

} // namespace

AboutView::AboutView(const AppVersionProvider& version, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AboutView"));
    auto* column = new QVBoxLayout(this);

    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("aboutImage"));
    image_->setFixedSize(kImageSide, kImageSide);
    // Stretched to the square whatever the picture's own proportions.
    image_->setScaledContents(true);
    image_->setPixmap(QPixmap(QString::fromLatin1(kImage)));
    image_->setAccessibleName(QStringLiteral("Quorvane"));
    column->addWidget(image_, 0, Qt::AlignHCenter);

    name_ = centredLabel(QStringLiteral("Quorvane"), this);
    name_->setObjectName(QStringLiteral("productName"));
    applyTextStyle(*name_, TextStyle::LargeTitle);
    column->addWidget(name_, 0, Qt::AlignHCenter);

    version_ = centredLabel(versionLine(version), this);
    version_->setObjectName(QStringLiteral("versionLine"));
    // Lets the user select the version and build text, for example to copy it.
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    applyTextStyle(*version_, TextStyle::Headline);
    column->addWidget(version_, 0, Qt::AlignHCenter);

    fitHeight();
}

QString AboutView::versionLine(const AppVersionProvider& version)
{
    return QStringLiteral("Version: ") + QString::fromStdString(version.version()) + QStringLiteral(", Build: ")
        + QString::fromStdString(version.build());
}

// Must run after every label has its text and style, or the height is measured on stale contents.
void AboutView::fitHeight()
{
    // A fixed width, and the height of what the column holds at that width.
    layout()->activate();
    // A layout that trades height for width, such as one holding word-wrapped text, is asked for
    // its height at exactly 350; any other layout gives its size hint's height.
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(kWidth) : layout()->totalSizeHint().height();
    setFixedSize(kWidth, height);
}

void AboutView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new font or style changes the labels' text heights, so the fixed height is worked out
    // again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitHeight();
}
