#pragma once

// The application settings window: a sidebar listing its pages ("General",
// "Support") and a detail pane with the selected page.
//
// A page is built anew each time it becomes selected (so it looks its row
// up afresh) and discarded when another is selected. With nothing selected
// the pane shows a one-line prompt.
//
// Main thread only. Lifetime: the content of the "AppSettings" window; the
// store context and logger outlive it.

#include "ui/settings/AppSettingsPage.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class FileLogger;
class QListWidget;
class QSplitter;
class QVBoxLayout;

class AppSettingsView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kPrompt = "Select a catagory from the list on the left";

    AppSettingsView(qvstore::StoreContext& context, FileLogger& fileLogger, QStringList options,
                    const std::optional<QString>& selectedOption, QWidget* parent = nullptr);
    ~AppSettingsView() override;

    const QStringList& options() const { return options_; }
    const std::optional<QString>& selectedOption() const { return selectedOption_; }
    // Selects a page by name; none (or an unknown name) clears the selection.
    void setSelectedOption(const std::optional<QString>& option);

    // --- parts, for tests
    QListWidget* list() const { return list_; }
    // The page shown, or null.
    AppSettingsPage* page() const { return page_; }
    // The prompt while no page is shown, else null.
    QLabel* promptLabel() const { return prompt_; }

private:
    void onListSelection();
    void showSelection();

    qvstore::StoreContext& context_;
    FileLogger& fileLogger_;
    QStringList options_;
    std::optional<QString> selectedOption_;
    bool syncing_ = false;

    QSplitter* splitter_ = nullptr;
    QListWidget* list_ = nullptr;
    QWidget* detail_ = nullptr;
    QVBoxLayout* detailLayout_ = nullptr;
    QPointer<AppSettingsPage> page_;
    QPointer<QLabel> prompt_;
};
