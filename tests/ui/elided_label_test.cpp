// A name label draws what fits its current room, text and font: the cut
// it worked out for one of them is never drawn for another.

#include "ui/widgets/ElidedLabel.h"

#include <gtest/gtest.h>

namespace {

const QChar kEllipsis(0x2026);

TEST(ElidedLabel, WhatIsShownFollowsTheTextTheWidthAndTheFont)
{
    const QString longName = QStringLiteral("Station amplifier on the long wire, second floor");
    ElidedLabel label(longName);
    label.resize(label.fontMetrics().horizontalAdvance(longName) / 2, 20);
    const QString cut = label.shownText();
    ASSERT_TRUE(cut.endsWith(kEllipsis)) << cut.toStdString();
    EXPECT_TRUE(label.isElided());

    // A new text at the same width.
    label.setText(QStringLiteral("Linear"));
    EXPECT_EQ(label.shownText(), QStringLiteral("Linear"));
    EXPECT_FALSE(label.isElided());
    label.setText(longName);
    EXPECT_EQ(label.shownText(), cut);

    // Wider and narrower.
    label.resize(label.fontMetrics().horizontalAdvance(longName) + 10, 20);
    EXPECT_EQ(label.shownText(), longName);
    label.resize(label.fontMetrics().horizontalAdvance(longName) / 2, 20);
    EXPECT_EQ(label.shownText(), cut);

    // A larger font in the same room leaves room for fewer characters.
    QFont larger = label.font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    label.setFont(larger);
    const QString fewer = label.shownText();
    EXPECT_TRUE(fewer.endsWith(kEllipsis));
    EXPECT_LT(fewer.size(), cut.size());
    EXPECT_EQ(fewer, elidedName(longName, label.fontMetrics(), label.contentsRect().width()));

    // A margin takes room too.
    label.setFont(QFont());
    label.setText(QStringLiteral("Linear"));
    label.resize(label.fontMetrics().horizontalAdvance(QStringLiteral("Linear")) + 2, 20);
    EXPECT_EQ(label.shownText(), QStringLiteral("Linear"));
    label.setMargin(10);
    EXPECT_TRUE(label.shownText().endsWith(kEllipsis)) << label.shownText().toStdString();
}

} // namespace
