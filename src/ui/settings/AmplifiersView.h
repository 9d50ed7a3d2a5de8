#pragma once

// The amplifier models window: the stored models in the settings frame
// (sorted by name, Add, Delete while the selected model is unused), the
// editor of the selected model, and "Restore defaults" below.
//
// Adding, deleting and restoring save explicitly and log; failed saves are
// only logged, their changes stay pending. Field edits are saved by the
// main context's automatic saving.
//
// Main thread only. Lifetime: the content of the "Amplifiers" window; the
// store context, logger and clock outlive it.

#include "ui/settings/SettingsFrame.h"

#include <QPushButton>
#include <QWidget>

#include <memory>

class Clock;
class FileLogger;

class AmplifiersView : public QWidget {
    Q_OBJECT

public:
    AmplifiersView(qvstore::StoreContext& context, FileLogger& fileLogger, std::shared_ptr<const Clock> clock,
                   QWidget* parent = nullptr);
    ~AmplifiersView() override;

    // Inserts and saves a new model; the selection stays.
    void addAmplifier();
    // Deletes the model and saves; on success the selection is cleared.
    void deleteAmplifier(const std::shared_ptr<DBModelAmplifier>& amplifier);
    // True while a connection uses the model, or when that cannot be told.
    bool amplifierInUse(const qvstore::Uuid& amplifierId);
    // Puts the six default models back (renaming stored ones of their names).
    void doRestoreDefaults();

    // --- parts, for tests
    SettingsFrameOf<DBModelAmplifier>* frame() const { return frame_; }
    QPushButton* restoreButton() const { return restore_; }

private:
    // "Restore defaults" is the window's last Tab stop, after the editor.
    void keepRestoreLast();

    qvstore::StoreContext& context_;
    FileLogger& fileLogger_;
    std::shared_ptr<const Clock> clock_;
    // Whether a model is in use changes with the connections' saves.
    std::shared_ptr<qvstore::LiveQuery<DBModelConnection>> connections_;
    qvstore::Subscription connectionsWatch_;

    SettingsFrameOf<DBModelAmplifier>* frame_ = nullptr;
    QPushButton* restore_ = nullptr;
};
