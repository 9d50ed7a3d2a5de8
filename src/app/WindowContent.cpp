/*
 * Builds the program's window services and registers one content factory per window name with the
 * router. programWindowServices gathers the serial device scan, the clock, the build version, the
 * URL opener, the support page and the database-recreated link. registerWindowContent copies those
 * services once into a shared const object that the factories capture, along with a pointer to the
 * router. Each factory makes a new widget per request from the router's store context, data model,
 * managers and logger, so what a window gets is decided when it opens.
 */
#include "app/WindowContent.h"

#include "app/AboutView.h"
#include "app/AppVersion.h"
#include "app/Menus.h"
#include "app/QuorvaneApp.h"
#include "app/WelcomeView.h"
#include "app/WindowRouter.h"
#include "support/SerialInterfaces.h"
#include "ui/activation/AnnounceView.h"
#include "ui/activation/ConnectionManagerView.h"
#include "ui/activation/GroupManagerView.h"
#include "ui/activation/OverviewView.h"
#include "ui/activation/RFCombinerView.h"
#include "ui/panels/ButtonsView.h"
#include "ui/panels/DebugView.h"
#include "ui/panels/GaugeView.h"
#include "ui/panels/LCDButtonsView.h"
#include "ui/panels/LCDView.h"
#include "ui/panels/LEDView.h"
#include "ui/settings/AmplifiersView.h"
#include "ui/settings/AppSettingsView.h"
#include "ui/settings/ConnectionsView.h"
#include "ui/settings/GroupsView.h"
#include "ui/widgets/FormParts.h"

#include <QDesktopServices>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The RF combiner window opened without a group says so and nothing else.
QWidget* missingGroupContent()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    QLabel* text = formparts::plainLabel(QStringLiteral("No Group ID supplied"), content);
    text->setObjectName(QStringLiteral("noGroupText"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->setContentsMargins(40, 30, 40, 30);
    return content;
}

} // namespace

WindowServices programWindowServices(FileLogger& fileLogger)
{
    // Static so the pointer stored in services.version stays valid for the life of the process.
    static const BuildVersionProvider buildVersion;
    WindowServices services;
    // The device list is read afresh on each call; the FileLogger is captured by reference and
    // must outlive every copy of these services.
    services.serialDevices = [&fileLogger] { return SerialInterfaces(fileLogger).GetInterfaces(); };
    services.clock = SystemClock::instance();
    services.version = &buildVersion;
    services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Taken as the build sets it; the Welcome factory filters it through helpPageUrl before use.
    services.supportUrl = AppMenus::HelpPages::fromBuild().support;
    services.databaseRecreated = &databaseRecreated;
    return services;
}

void registerWindowContent(WindowRouter& router, const WindowServices& services)
{
    // Each window's factory captures its own copy of what it needs; the
    // router outlives none of the objects it hands out.
    [[maybe_unused]] const auto shared = std::make_shared<const WindowServices>(services);
    [[maybe_unused]] WindowRouter* r = &router;

    // --- The overview
    router.setContentFactory("Main", [r, shared](const WindowRouter::ContentRequest&) -> QWidget* {
        // The overview also receives the router itself, the connection manager and the
        // databaseRecreated link from the services.
        return new OverviewView(r->connectionManager(), r->dataModel(), r->modelContext(), *r,
                                shared->databaseRecreated, r->fileLogger());
    });

    // --- Settings: connections
    router.setContentFactory("Connections", [r, shared](const WindowRouter::ContentRequest&) -> QWidget* {
        // The scan function is passed, not a list: no device scan happens when the window is made.
        return new ConnectionsView(r->modelContext(), r->dataModel(), r->fileLogger(), shared->serialDevices);
    });

    // --- Settings: amplifier models
    router.setContentFactory("Amplifiers", [r, shared](const WindowRouter::ContentRequest&) -> QWidget* {
        return new AmplifiersView(r->modelContext(), r->fileLogger(), shared->clock);
    });

    // --- Settings: application
    router.setContentFactory("AppSettings", [r](const WindowRouter::ContentRequest&) -> QWidget* {
        // Opens on the General page of the two listed, General and Support.
        return new AppSettingsView(r->modelContext(), r->fileLogger(),
                                   {QStringLiteral("General"), QStringLiteral("Support")}, QStringLiteral("General"));
    });

    // --- Settings: groups
    router.setContentFactory("Groups", [r](const WindowRouter::ContentRequest&) -> QWidget* {
        return new GroupsView(r->modelContext(), r->fileLogger());
    });

    // --- Welcome
    router.setContentFactory("Welcome", [r, shared](const WindowRouter::ContentRequest&) -> QWidget* {
        // Only an absolute web address opens; anything else leaves the link inert.
        return new WelcomeView(r->modelContext(), shared->openUrl, AppMenus::helpPageUrl(shared->supportUrl));
    });

    // --- About
    router.setContentFactory("About", [shared](const WindowRouter::ContentRequest&) -> QWidget* {
        static const BuildVersionProvider buildVersion;
        // Falls back to this build's own version when the services carry none.
        return new AboutView(shared->version ? *shared->version : buildVersion);
    });

    // --- Operating panels: LCD and buttons, LCD only, LED only
    r->setContentFactory("LCDButtons", [r](const WindowRouter::ContentRequest& request) -> QWidget* {
        // A request without a panel value opens the panel as App2View::unnamed(); the same
        // fallback holds for every operating panel below.
        return new LCDButtonsView(request.panelValue.value_or(App2View::unnamed()), r->dataModel(), r->modelContext());
    });
    r->setContentFactory("LCDPanel", [r](const WindowRouter::ContentRequest& request) -> QWidget* {
        return new LCDView(request.panelValue.value_or(App2View::unnamed()), r->dataModel(), r->modelContext());
    });
    r->setContentFactory("LEDPanel", [r](const WindowRouter::ContentRequest& request) -> QWidget* {
        return new LEDView(request.panelValue.value_or(App2View::unnamed()), r->dataModel(), r->modelContext());
    });

    // --- Operating panels: buttons only, gauges, debug
    r->setContentFactory("Buttons", [r](const WindowRouter::ContentRequest& request) -> QWidget* {
        return new ButtonsView(request.panelValue.value_or(App2View::unnamed()), r->dataModel(), r->modelContext());
    });
    r->setContentFactory("Gauges", [r](const WindowRouter::ContentRequest& request) -> QWidget* {
        return new GaugeView(request.panelValue.value_or(App2View::unnamed()), r->dataModel(), r->modelContext());
    });
    // The debug window has no value: it opens at "None" every time.
    r->setContentFactory("DebugInfo", [r](const WindowRouter::ContentRequest&) -> QWidget* {
        return new DebugView(r->dataModel(), r->modelContext());
    });

    // --- Activation: connection manager, group manager, RF combiner
    router.setContentFactory("ConnectionManager", [r](const WindowRouter::ContentRequest&) -> QWidget* {
        return new ConnectionManagerView(r->connectionManager(), r->dataModel(), r->modelContext(), *r,
                                         r->fileLogger());
    });
    router.setContentFactory("GroupManager", [r](const WindowRouter::ContentRequest&) -> QWidget* {
        return new GroupManagerView(r->groupManager(), r->modelContext(), *r, r->fileLogger());
    });
    router.setContentFactory("RFCombiner", [r](const WindowRouter::ContentRequest& request) -> QWidget* {
        // Only a Uuid in the request value opens a combiner; any other alternative of the variant
        // gets the missing-group text.
        const auto* groupID = std::get_if<qvstore::Uuid>(&request.value);
        if (!groupID)
            return missingGroupContent();
        return new RFCombinerView(r->dataModel(), r->modelContext(), *groupID);
    });

    // --- Announcements
    router.setContentFactory("Announcements", [r, shared](const WindowRouter::ContentRequest&) -> QWidget* {
        return new AnnounceView(r->dataModel(), r->modelContext(), shared->speech);
    });
}
