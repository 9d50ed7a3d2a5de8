#pragma once

// The Support page of the application settings: where the log file and the
// settings store lie and the shell command that opens the store, each with
// a button that puts exactly that text on the clipboard.
//
// The values follow the row: a change made elsewhere shows at once. The page
// writes nothing.
//
// Main thread only.

#include "ui/settings/AppSettingsPage.h"

#include <array>

class QLabel;
class QToolButton;

class SupportView : public AppSettingsPage {
    Q_OBJECT

public:
    SupportView(qvstore::StoreContext& context, FileLogger& fileLogger, QWidget* parent = nullptr);
    ~SupportView() override;

    enum class Item { Logname, LogURL, sqlDBPath, sqlLiteCmd };

    // Clears the clipboard and puts the item's current text on it as plain
    // text.
    void copyToClipboard(Item item);

    // --- parts, for tests and the accessibility tree
    QLabel* valueLabel(Item item) const { return values_[static_cast<std::size_t>(item)]; }
    QToolButton* copyButton(Item item) const { return buttons_[static_cast<std::size_t>(item)]; }

protected:
    void rowReplaced() override;

private:
    std::string textOf(Item item) const;
    void showRow();

    qvstore::Subscription rowWatch_;
    std::array<QLabel*, 4> values_{};
    std::array<QToolButton*, 4> buttons_{};
};
