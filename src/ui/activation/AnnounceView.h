#pragma once

// The announcements window's content: one large button per stored
// connection; pressing it speaks that connection's status report.
//
// Responsibilities: keeps the buttons in step with the stored connections
// (every row, disabled ones too, sorted by name), each with a lamp in its
// link-state colour; loads the float setting each time the window is shown;
// composes the report of a pressed button at the moment of the press and
// hands it to the speech queue, which speaks it after the call returns.
//
// Threads: main thread only.
//
// Lifetime: made by the window router as the content of the
// "Announcements" window and destroyed when that window closes. The
// registry, the store context and the speech queue live for the whole run;
// the queue outlives the window, so closing it does not stop the speech.

#include "control/DMRoot.h"
#include "store/Store.h"

#include <QPushButton>
#include <QWidget>

#include <memory>
#include <vector>

class FloatControl;
class QLabel;
class QGridLayout;
class SpeechQueue;
class StateLamp;

class AnnounceView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* kNoConnections = "No Connections available";
    static constexpr const char* kButtonHint = "Select this button for an audible status report";
    static constexpr int kMinimumWidth = 300;

    // speech: the process's queue; null speaks nothing.
    AnnounceView(DMRoot& dataModel, qvstore::StoreContext& modelContext, SpeechQueue* speech,
                 QWidget* parent = nullptr);
    ~AnnounceView() override;

    // One connection's button, for tests and the accessibility tree.
    struct Entry {
        QPushButton* button = nullptr;
        StateLamp* lamp = nullptr;
        QLabel* name = nullptr;
        qvstore::Uuid connectionID;
    };
    const std::vector<Entry>& entries() const { return entries_; }
    // The text shown while no connection is stored, else null.
    QLabel* emptyLabel() const { return empty_; }
    FloatControl& floatControl() const { return *float_; }

    // The dispatcher behind every button: the report of the connection as
    // it stands now, or the fixed sentence when the row is gone.
    void speakStatusReport(const qvstore::Uuid& connectionID);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void watchRows();

    DMRoot& dataModel_;
    qvstore::StoreContext& modelContext_;
    SpeechQueue* speech_;

    std::shared_ptr<qvstore::LiveQuery<DBModelConnection>> dbConnections_;
    qvstore::Subscription queryWatch_;
    std::vector<qvstore::Subscription> rowWatches_;
    bool refreshQueued_ = false;

    FloatControl* float_ = nullptr;
    QWidget* body_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<Entry> entries_;
    QLabel* empty_ = nullptr;
};

// The button of one connection: a lamp and the name, centred, in a frame at
// least 40 high; as wide as the window lets it be.
class AnnounceButton : public QPushButton {
    Q_OBJECT

public:
    explicit AnnounceButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
