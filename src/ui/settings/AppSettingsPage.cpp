/*
 * Holds the row a settings page edits and replaces it only when a showing finds a different row.
 * Subclasses react to the new row in rowReplaced.
 */
#include "ui/settings/AppSettingsPage.h"

#include <QShowEvent>

AppSettingsPage::AppSettingsPage(qvstore::StoreContext& context, FileLogger& fileLogger, QWidget* parent)
    : QWidget(parent),
      fileLogger_(fileLogger),
      appSettings_(context.liveQuery<DBModelApp>()),
      appSettingsRow_(DBModelApp::make())
{
}

AppSettingsPage::~AppSettingsPage() = default;

void AppSettingsPage::loadAppSettingsRow()
{
    const auto rows = appSettings_->rows();
    auto next = rows.empty() ? DBModelApp::make() : rows.front();
    // Compares pointers: finding the same stored row again skips rowReplaced. With nothing stored,
    // the new fresh row always differs, so rowReplaced runs.
    if (next == appSettingsRow_)
        return;
    appSettingsRow_ = std::move(next);
    rowReplaced();
}

void AppSettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Un-minimising the window is not a showing of the page.
    if (!event->spontaneous())
        loadAppSettingsRow();
}
