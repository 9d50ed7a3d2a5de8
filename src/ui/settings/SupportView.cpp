/*
 * Shows four values from the application settings row, each in an inset group box with a bold
 * heading, a copy button and a label the user can select text in. The constructor builds the boxes
 * in kItems order and stores each label and button at the same index, so index i always stands for
 * Item i. rowReplaced() watches the current row and refills every label through showRow(), and
 * copyToClipboard() reads the live value through textOf().
 */
#include "ui/settings/SupportView.h"

#include "ui/widgets/FormParts.h"
#include "ui/widgets/Icons.h"

#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formparts;

namespace {

struct ItemText {
    const char* label;
    const char* accessibleName;
    const char* hint;
};

// Order must match the Item enumerators, because loop indexes are cast to Item here and in
// showRow().
constexpr std::array<ItemText, 4> kItems{{
    {"Log name:", "Copy Log file name", "Copy to clipboard the log file name"},
    {"Log URL:", "Copy log URL", "Copy to clipboard the log URL"},
    {"SQL Database location:", "Copy SQL database location", "Copy to clipboard SQL database location"},
    {"SQL Access command:", "Copy SQL database access command", "Copy to clipboard SQL database access command"},
}};

} // namespace

SupportView::SupportView(qvstore::StoreContext& context, FileLogger& fileLogger, QWidget* parent)
    : AppSettingsPage(context, fileLogger, parent)
{
    setObjectName(QStringLiteral("SupportView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setObjectName(QStringLiteral("supportForm"));
    column->addWidget(sectionTitle(QStringLiteral("Support information"), this, 10));

    const QIcon icon = copyIcon(*this);
    for (std::size_t i = 0; i < kItems.size(); ++i) {
        const ItemText& item = kItems[i];
        QVBoxLayout* rows = nullptr;
        QGroupBox* box = insetGroupBox(column, this, &rows);
        rows->addWidget(boldLabel(QString::fromLatin1(item.label), box));

        auto* line = new QHBoxLayout;
        QToolButton* button =
            symbolButton(icon, QString::fromLatin1(item.accessibleName), QString::fromLatin1(item.hint), box);
        line->addWidget(button, 0, Qt::AlignVCenter);
        QLabel* value = plainLabel(QString(), box);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(value, 1, Qt::AlignVCenter);
        rows->addLayout(line);

        // The captured Item is fixed per button, so each click copies the value current at that
        // moment, not at construction.
        const auto which = static_cast<Item>(i);
        connect(button, &QToolButton::clicked, this, [this, which] { copyToClipboard(which); });
        values_[i] = value;
        buttons_[i] = button;
    }
    column->addStretch(1);

    // Fills the labels and installs the row watch; without this call the labels stay empty.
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
    // Reached only for a value outside the four enumerators, giving an empty text.
    return {};
}

void SupportView::rowReplaced()
{
    // Assigning replaces the earlier subscription; a change to any field refreshes all four
    // labels, so the field name is ignored.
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
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    clipboard->setMimeData(mime);
}
