#include "ui/settings/SupportView.h"

#include "ui/settings/FormParts.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formparts;

namespace {

struct ItemText {
    const char* label;
    const char* accessibleName;
    const char* hint;
};

constexpr std::array<ItemText, 4> kItems{{
    {"Log name:", "Copy Log file name", "Copy to clipboard the log file name"},
    {"Log URL:", "Copy log URL", "Copy to clipboard the log URL"},
    {"SQL Database location:", "Copy SQL database location", "Copy to clipboard SQL database location"},
    {"SQL Access command:", "Copy SQL database access command", "Copy to clipboard SQL database access command"},
}};

// Two overlapping sheets, the usual picture of "copy", drawn in the text
// colour so it suits light and dark themes alike.
QIcon copyIcon(const QPalette& palette)
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("edit-copy"));
    if (!themed.isNull())
        return themed;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette.color(QPalette::ButtonText), 2.5);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(11, 3, 17, 20), 3, 3);
    p.setBrush(palette.color(QPalette::Button));
    p.drawRoundedRect(QRectF(4, 9, 17, 20), 3, 3);
    return QIcon(pixmap);
}

} // namespace

SupportView::SupportView(qvstore::StoreContext& context, FileLogger& fileLogger, QWidget* parent)
    : AppSettingsPage(context, fileLogger, parent)
{
    setObjectName(QStringLiteral("SupportView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setObjectName(QStringLiteral("supportForm"));
    column->addWidget(sectionTitle(QStringLiteral("Support information"), this, 10));

    const QIcon icon = copyIcon(palette());
    for (std::size_t i = 0; i < kItems.size(); ++i) {
        const ItemText& item = kItems[i];
        QVBoxLayout* rows = nullptr;
        QGroupBox* box = groupBox(this, &rows);
        auto* inset = new QHBoxLayout;
        inset->setContentsMargins(10, 0, 10, 0);
        inset->addWidget(box);
        column->addLayout(inset);

        QLabel* title = plainLabel(QString::fromLatin1(item.label), box);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        rows->addWidget(title);

        auto* line = new QHBoxLayout;
        auto* button = new QToolButton(box);
        button->setIcon(icon);
        button->setAutoRaise(true);
        describe(button, QString::fromLatin1(item.accessibleName), QString::fromLatin1(item.hint));
        line->addWidget(button, 0, Qt::AlignVCenter);
        QLabel* value = plainLabel(QString(), box);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(value, 1, Qt::AlignVCenter);
        rows->addLayout(line);

        const auto which = static_cast<Item>(i);
        connect(button, &QToolButton::clicked, this, [this, which] { copyToClipboard(which); });
        values_[i] = value;
        buttons_[i] = button;
    }
    column->addStretch(1);

    rowReplaced();
}

SupportView::~SupportView() = default;

std::string SupportView::textOf(Item item) const
{
    const auto& row = *appSettingsRow();
    switch (item) {
    case Item::Logname: return row.Logname();
    case Item::LogURL: return row.LogURL();
    case Item::sqlDBPath: return row.sqlDBPath();
    case Item::sqlLiteCmd: return row.sqlLiteCmd();
    }
    return {};
}

void SupportView::rowReplaced()
{
    rowWatch_ = appSettingsRow()->observe([this](std::string_view) { showRow(); });
    showRow();
}

void SupportView::showRow()
{
    for (std::size_t i = 0; i < values_.size(); ++i)
        values_[i]->setText(QString::fromStdString(textOf(static_cast<Item>(i))));
}

void SupportView::copyToClipboard(Item item)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Plain text only: no rich or platform-specific forms beside it.
    auto* mime = new QMimeData;
    mime->setText(QString::fromStdString(textOf(item)));
    clipboard->setMimeData(mime);
}
