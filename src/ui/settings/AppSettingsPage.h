#pragma once

// What the General and Support pages of the application settings share:
// the logger, a live query of the application-settings rows, and the row
// the page shows and edits.
//
// A page starts with a fresh row that is never inserted and, each time it
// is shown, takes the first stored row (or, with none stored, another fresh
// one, whose edits are then lost with the page). Between showings it keeps
// the row it took, whatever the query does meanwhile.
//
// Main thread only. Lifetime: built when its page is selected, discarded
// when another is; the context and the logger outlive it.

#include <QWidget>
// After the Qt headers: moc cannot read the standard headers the store
// includes unless a Qt header came first.
#include "store/Store.h"

#include <memory>

class FileLogger;

class AppSettingsPage : public QWidget {
    Q_OBJECT

public:
    AppSettingsPage(qvstore::StoreContext& context, FileLogger& fileLogger, QWidget* parent = nullptr);
    ~AppSettingsPage() override;

    const std::shared_ptr<DBModelApp>& appSettingsRow() const { return appSettingsRow_; }

    // Takes the first stored row, or a fresh unstored one.
    void loadAppSettingsRow();

protected:
    void showEvent(QShowEvent* event) override;
    // Called after appSettingsRow changed to another row object.
    virtual void rowReplaced() = 0;

    FileLogger& fileLogger_;

private:
    std::shared_ptr<qvstore::LiveQuery<DBModelApp>> appSettings_;
    std::shared_ptr<DBModelApp> appSettingsRow_;
};
