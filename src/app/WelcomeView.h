#pragma once

// The welcome window's content: a short quick-start guide, a link to the
// support page and the "Show on startup" box.
//
// Responsibilities: the box shows and writes firstLaunch of the first
// application-settings row (the main context's automatic save stores it);
// with no such row it edits a fresh row that is never inserted, so nothing
// lasts. The row is chosen again each time the window is shown. The link
// opens the support page through the given opener; without a page it is
// shown inert.
//
// Threads: main thread only. Lifetime: made by the window router for the
// "Welcome" window; the store context outlives it.

#include "store/Subscription.h"

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;

namespace DBSchemaV1 {
class DBModelApp;
}
namespace qvstore {
class StoreContext;
template <class T>
class LiveQuery;
} // namespace qvstore

class WelcomeView : public QWidget {
    Q_OBJECT

public:
    using UrlOpener = std::function<void(const QUrl&)>;

    // The guide, top to bottom, as the window shows it.
    static const QStringList& guideTexts();

    // supportUrl: the support page, already checked to be a web address
    // (none: the link opens nothing).
    WelcomeView(qvstore::StoreContext& modelContext, UrlOpener openUrl, std::optional<QUrl> supportUrl,
                QWidget* parent = nullptr);
    ~WelcomeView() override;

    // The row the box edits now.
    const std::shared_ptr<DBSchemaV1::DBModelApp>& appSettingsRow() const { return appSettingsRow_; }
    // The support page's address when the link can open it.
    const std::optional<QUrl>& supportUrl() const { return supportUrl_; }
    // What clicking the link does.
    void openSupportPage();

    QCheckBox* showOnStartupBox() const { return showOnStartup_; }
    QLabel* supportLink() const { return link_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void chooseRow();
    void loadBox();

    std::shared_ptr<qvstore::LiveQuery<DBSchemaV1::DBModelApp>> appSettings_;
    std::shared_ptr<DBSchemaV1::DBModelApp> appSettingsRow_;
    qvstore::Subscription rowWatch_;
    UrlOpener openUrl_;
    std::optional<QUrl> supportUrl_;

    QCheckBox* showOnStartup_ = nullptr;
    QLabel* link_ = nullptr;
};
