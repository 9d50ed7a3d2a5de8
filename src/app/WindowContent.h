#pragma once

// Which content each window shows, in one place.
//
// The program's main() and the window tests both call registerWindowContent
// on their router, so a test opens exactly the window the program would.
// What a window needs beyond the registry, the managers, the main store
// context and the logger (which the router carries) comes in through
// WindowServices: the program fills it with the real services, tests with
// doubles.
//
// Threads: main thread only. Lifetime: the services are copied into the
// router's factories and live as long as the router.

#include "support/Clock.h"

#include <QUrl>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppVersionProvider;
class FileLogger;
class SpeechQueue;
class WindowRouter;

struct WindowServices {
    // The computer's serial devices, as the connection editor offers them.
    std::function<std::vector<std::string>()> serialDevices;

    // Wall-clock time for stamps the windows write into rows.
    std::shared_ptr<const Clock> clock;

    // The one speech queue of the process (owned by the application object
    // in the program, by the test otherwise); null: reports are not spoken.
    SpeechQueue* speech = nullptr;

    // The running program's version; null: the build's.
    const AppVersionProvider* version = nullptr;

    // The flag start-up sets when it had to recreate the store; the overview
    // reads and clears it (null: nothing can have been recreated).
    bool* databaseRecreated = nullptr;

    // Opens a web address in the desktop's browser.
    std::function<void(const QUrl&)> openUrl;
    // The support page's address (empty: none).
    QString supportUrl;
};

// The program's services: the real device list, the system clock, the
// build's version and support address, the desktop's browser, start-up's
// flag of a recreated store.
WindowServices programWindowServices(FileLogger& fileLogger);

// Gives every scene its content on this router.
void registerWindowContent(WindowRouter& router, const WindowServices& services);
