#include "app/WindowContent.h"

#include "app/AppVersion.h"
#include "app/Menus.h"
#include "app/WindowRouter.h"
#include "support/SerialInterfaces.h"

#include <QDesktopServices>

WindowServices programWindowServices(FileLogger& fileLogger)
{
    static const BuildVersionProvider buildVersion;
    WindowServices services;
    services.serialDevices = [&fileLogger] { return SerialInterfaces(fileLogger).GetInterfaces(); };
    services.clock = SystemClock::instance();
    services.version = &buildVersion;
    services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    services.supportUrl = AppMenus::HelpPages::fromBuild().support;
    return services;
}

void registerWindowContent(WindowRouter& router, const WindowServices& services)
{
    // Each window's factory captures its own copy of what it needs; the
    // router outlives none of the objects it hands out.
    [[maybe_unused]] const auto shared = std::make_shared<const WindowServices>(services);
    [[maybe_unused]] WindowRouter* r = &router;

    // --- Settings: connections

    // --- Settings: amplifier models

    // --- Settings: application

    // --- Settings: groups

    // --- Welcome

    // --- About

    // --- Operating panels: LCD and buttons, LCD only, LED only

    // --- Operating panels: buttons only, gauges, debug

    // --- Activation: connection manager, group manager, RF combiner

    // --- Announcements
}
