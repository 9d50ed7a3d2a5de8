/*
 * Builds a splitter with the page list on the left and a detail pane on the right. selectedOption_
 * alone decides which page is shown. The list's signal and setSelectedOption both write
 * selectedOption_ and then call showSelection. showSelection deletes whatever page or prompt was
 * shown and builds the matching page, or the prompt. syncing_ stops the list's own selection
 * signal from re-entering while setSelectedOption moves the list.
 */
#include "ui/settings/AppSettingsView.h"

#include "ui/settings/GeneralView.h"
#include "ui/settings/SupportView.h"
#include "ui/widgets/FormParts.h"

#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

AppSettingsView::AppSettingsView(qvstore::StoreContext& context, FileLogger& fileLogger, QStringList options,
                                 const std::optional<QString>& selectedOption, QWidget* parent)
    : QWidget(parent),
      context_(context),
      fileLogger_(fileLogger),
      options_(std::move(options))
{
    setObjectName(QStringLiteral("AppSettingsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    outer->addWidget(splitter_);

    auto* sidebar = new QWidget(splitter_);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    auto* sideLayout = new QVBoxLayout(sidebar);
    sideLayout->setContentsMargins(6, 6, 6, 0);
    list_ = new QListWidget(sidebar);
    list_->setAccessibleName(QStringLiteral("Settings categories"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFrameShape(QFrame::NoFrame);
    // A sidebar: the window's colour behind the rows, the selection inset.
    QPalette sidebarColours = list_->palette();
    // The list's base colour is set to the window colour, so the rows blend with the window.
    sidebarColours.setColor(QPalette::Base, sidebarColours.color(QPalette::Window));
    list_->setPalette(sidebarColours);
    list_->setSpacing(2);
    for (const QString& name : options_) {
        // Page names as they stand, untranslated, in bold.
        auto* item = new QListWidgetItem(name, list_);
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
    }
    sideLayout->addWidget(list_, 1);
    sidebar->setMinimumWidth(160);

    detail_ = new QWidget(splitter_);
    detail_->setObjectName(QStringLiteral("settingsDetail"));
    detail_->setMinimumSize(480, 420);
    detailLayout_ = new QVBoxLayout(detail_);
    splitter_->addWidget(sidebar);
    splitter_->addWidget(detail_);
    // Only the detail side grows when the window widens; the sidebar keeps its width.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);

    connect(list_, &QListWidget::itemSelectionChanged, this, &AppSettingsView::onListSelection);
    // Goes through the same path as any later call, so the first page or the prompt is built here.
    setSelectedOption(selectedOption);
}

AppSettingsView::~AppSettingsView() = default;

void AppSettingsView::setSelectedOption(const std::optional<QString>& option)
{
    selectedOption_ = option;
    {
        syncing_ = true;
        // indexOf gives -1 for a name that is not listed. For example, "Logs" with options General
        // and Support clears the list. selectedOption_ still holds "Logs", so showSelection shows
        // the prompt.
        const int row = option ? static_cast<int>(options_.indexOf(*option)) : -1;
        if (row >= 0)
            list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        else
            list_->clearSelection();
        syncing_ = false;
    }
    showSelection();
}

void AppSettingsView::onListSelection()
{
    if (syncing_)
        return;
    const auto items = list_->selectedItems();
    std::optional<QString> now;
    if (!items.isEmpty())
        now = items.front()->text();
    // Selecting the page already shown again does not rebuild it.
    if (now == selectedOption_)
        return;
    selectedOption_ = now;
    showSelection();
}

void AppSettingsView::showSelection()
{
    // The page that was shown goes at once (only the list and the caller
    // change the selection, never a page's own controls), so no discarded
    // page goes on applying log settings; the selected one starts from
    // scratch.
    if (page_) {
        detailLayout_->removeWidget(page_);
        // QPointer turns null when its widget is deleted, so the page_ check below sees the
        // deletion when no new page is made.
        delete page_.data();
    }
    if (prompt_) {
        detailLayout_->removeWidget(prompt_);
        delete prompt_.data();
    }

    // Any option other than these two leaves page_ null and falls through to the prompt.
    if (selectedOption_ == QStringLiteral("General"))
        page_ = new GeneralView(context_, fileLogger_, detail_);
    else if (selectedOption_ == QStringLiteral("Support"))
        page_ = new SupportView(context_, fileLogger_, detail_);

    if (page_) {
        detailLayout_->addWidget(page_);
        // A page of a window on screen is shown at once; else with the window.
        page_->show();
        return;
    }
    prompt_ = formparts::plainLabel(QString::fromLatin1(kPrompt), detail_);
    prompt_->setObjectName(QStringLiteral("prompt"));
    prompt_->setAlignment(Qt::AlignCenter);
    detailLayout_->addWidget(prompt_);
    prompt_->show();
}
