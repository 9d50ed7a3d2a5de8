// The welcome and about windows as the program opens them: the welcome
// guide's texts, its "Show on startup" box on a seeded store, on a store
// without settings and across a restart of the program, its support link
// through a recording opener, and the about window's version line and
// picture.

#include "router_test_support.h"
#include "startup_test_support.h"

#include "app/AboutView.h"
#include "app/QuorvaneApp.h"
#include "app/WelcomeView.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>

using namespace windowtest;

namespace {

// Looks the window up by id and casts its central widget. It yields nullptr if the window is not
// open or its content is another type.
template <class View>
View* contentOf(WindowRouter& router, const char* id)
{
    QMainWindow* window = router.findWindow(id);
    return window ? dynamic_cast<View*>(window->centralWidget()) : nullptr;
}

// --- About

struct VersionCase {
    const char* version;
    // The build text from the provider. An empty value is shown as nothing after its label.
    const char* build;
    // The version label text expected for this version and build.
    const char* line;
};

class AboutWindowTest : public WindowFixture, public ::testing::WithParamInterface<VersionCase> { };

TEST_P(AboutWindowTest, ShowsTheProvidersRawVersionAndBuild)
{
    // The provider is replaced before the window opens, since the label is filled from it when the
    // window is built.
    version_ = FixedVersionProvider(GetParam().version, GetParam().build);
    router_->open("About");
    auto* about = contentOf<AboutView>(*router_, "About");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->versionLabel()->text(), QString::fromUtf8(GetParam().line));
    // Plain text means version strings from the provider are never read as markup.
    EXPECT_EQ(about->versionLabel()->textFormat(), Qt::PlainText);
}

std::string versionName(const ::testing::TestParamInfo<VersionCase>& version)
{
    static const char* const kNames[] = {"VersionAndBuild", "NoBuild", "Neither"};
    // The names are picked by parameter index, so their order must match the Values list below.
    return kNames[version.index];
}

INSTANTIATE_TEST_SUITE_P(Versions, AboutWindowTest,
                         ::testing::Values(VersionCase{"1.2", "34", "Version: 1.2, Build: 34"},
                                           VersionCase{"1.2", "", "Version: 1.2, Build: "},
                                           VersionCase{"", "", "Version: , Build: "}),
                         versionName);

class AboutLayoutTest : public WindowFixture { };

TEST_F(AboutLayoutTest, StretchesItsPictureAndIsThreeHundredFiftyWide)
{
    router_->open("About");
    auto* about = contentOf<AboutView>(*router_, "About");
    ASSERT_NE(about, nullptr);
    // Equal minimum and maximum widths fix the width at kWidth. Equal heights make the height
    // follow the content.
    EXPECT_EQ(about->width(), AboutView::kWidth);
    EXPECT_EQ(about->minimumWidth(), about->maximumWidth());
    EXPECT_EQ(about->minimumHeight(), about->maximumHeight()) << "its height is its content's";

    ASSERT_NE(about->imageLabel()->pixmap().isNull(), true) << "the picture is compiled in";
    // The picture is shown at 200 by 200, and scaled contents stretch any image to that size.
    EXPECT_EQ(about->imageLabel()->size(), QSize(200, 200));
    EXPECT_TRUE(about->imageLabel()->hasScaledContents());
    EXPECT_EQ(about->nameLabel()->text(), "Quorvane");
    // The name is drawn larger than the version line.
    EXPECT_GT(about->nameLabel()->font().pointSizeF(), about->versionLabel()->font().pointSizeF());
    EXPECT_TRUE(about->versionLabel()->font().bold());
}

// --- Welcome

class WelcomeWindowTest : public WindowFixture {
protected:
    // Opens the welcome window through the router and returns its content, or nullptr if it did
    // not open.
    WelcomeView* openWelcome()
    {
        router_->open("Welcome");
        return contentOf<WelcomeView>(*router_, "Welcome");
    }
};

TEST_F(WelcomeWindowTest, ShowsTheGuideVerbatimAndCannotBeResized)
{
    WelcomeView* welcome = openWelcome();
    ASSERT_NE(welcome, nullptr);
    QStringList shown;
    for (QLabel* label : welcome->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        shown << (label == welcome->supportLink() ? QStringLiteral("Quorvane Support") : label->text());
    const QStringList expected{
        "Welcome",
        "Thankyou for purchasing Quorvane for Linux.",
        "Quick start",
        "1. Using menu option Setttings | Connections, add a new Connection",
        "1.1  Name the new Connection and choose your amplifier model from the list",
        "1.2  Choose either a Serial or Network interface type and then configure its details",
        "1.3  For Serial/USB, choose your Interface from the list",
        "1.4  For Network, enter the IP address/fully qualified domain name and the TCP port number used by the "
        "network/serial adapter",
        "2. Using menu option Activation | Connections open the Connection manager",
        "2.1  Choose a Connection and select the 'Start' button",
        "It's that simple!",
        "For more information, download and read the User Guide from: ",
        "Quorvane Support",
    };
    // The guide is compared word for word, so any change to its text must change this list,
    // guideTexts() and the view together.
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(WelcomeView::guideTexts(), expected);
    EXPECT_EQ(welcome->showOnStartupBox()->text(), "Show on startup");

    EXPECT_EQ(welcome->layout()->contentsMargins(), QMargins(20, 20, 20, 20));
    // SetFixedSize makes the window's size follow its content, so the user cannot resize it.
    EXPECT_EQ(welcome->layout()->sizeConstraint(), QLayout::SetFixedSize);
    EXPECT_EQ(welcome->minimumSize(), welcome->maximumSize());
}

// With no settings row in the store, the view uses a new row whose firstLaunch is true. Clearing
// the box changes only that uninserted row, so nothing is saved and the table stays empty.
TEST_F(WelcomeWindowTest, WithoutASettingsRowTheBoxEditsAFreshRowThatIsNeverInserted)
{
    WelcomeView* welcome = openWelcome();
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->showOnStartupBox()->isChecked());
    welcome->showOnStartupBox()->click();
    EXPECT_FALSE(welcome->appSettingsRow()->firstLaunch());
    EXPECT_FALSE(welcome->appSettingsRow()->isInserted());
    EXPECT_FALSE(context().hasChanges());
    ASSERT_TRUE(context().save().ok());
    EXPECT_EQ(context().count<DBModelApp>().value(), 0u);
}

TEST_F(WelcomeWindowTest, TheBoxEditsTheFirstSettingsRowAndFollowsIt)
{
    // A new row's firstLaunch is true. The second row is stored as false, so any change it shows
    // would come from the box.
    auto first = DBModelApp::make();
    auto second = DBModelApp::make();
    second->setFirstLaunch(false);
    context().insert(first);
    context().insert(second);
    ASSERT_TRUE(context().save().ok());

    WelcomeView* welcome = openWelcome();
    ASSERT_NE(welcome, nullptr);
    // The view takes the first stored row.
    EXPECT_EQ(welcome->appSettingsRow(), first);
    EXPECT_TRUE(welcome->showOnStartupBox()->isChecked());
    welcome->showOnStartupBox()->click();
    EXPECT_FALSE(first->firstLaunch());
    EXPECT_FALSE(second->firstLaunch());
    // Changing the row directly re-checks the box, so the box follows the row as well as editing
    // it.
    first->setFirstLaunch(true);
    EXPECT_TRUE(welcome->showOnStartupBox()->isChecked());
}

struct LinkCase {
    const char* address;
    bool opens;
};

class WelcomeLinkTest : public WindowFixture, public ::testing::WithParamInterface<LinkCase> {
protected:
    // Everything else comes from the usual services; only the support address is set from the
    // parameter.
    WindowServices services() override
    {
        WindowServices s = WindowFixture::services();
        s.supportUrl = QString::fromUtf8(GetParam().address);
        return s;
    }
};

// Only an absolute http or https address makes the link live. Both a link click and a direct
// openSupportPage open the configured address, whatever text the click carries.
TEST_P(WelcomeLinkTest, OpensOnlyAnAbsoluteWebAddress)
{
    router_->open("Welcome");
    auto* welcome = contentOf<WelcomeView>(*router_, "Welcome");
    ASSERT_NE(welcome, nullptr);
    QLabel* link = welcome->supportLink();
    EXPECT_EQ(link->isEnabled(), GetParam().opens);
    // What a click on the link hands on.
    emit link->linkActivated(QStringLiteral("#support"));
    welcome->openSupportPage();
    if (GetParam().opens) {
        ASSERT_EQ(openedUrls_.size(), 2u);
        EXPECT_EQ(openedUrls_[0], QUrl(QString::fromUtf8(GetParam().address)));
        EXPECT_EQ(openedUrls_[1], openedUrls_[0]);
    } else {
        // Relative, file and empty addresses open nothing, and the link is shown as plain text.
        EXPECT_TRUE(openedUrls_.empty());
        EXPECT_EQ(link->textFormat(), Qt::PlainText) << "an inert link is not a link";
    }
}

std::string linkName(const ::testing::TestParamInfo<LinkCase>& link)
{
    // The names are picked by parameter index and must match the order of the five addresses
    // below.
    static const char* const kNames[] = {"Https", "Http", "Relative", "File", "Empty"};
    return kNames[link.index];
}

INSTANTIATE_TEST_SUITE_P(Addresses, WelcomeLinkTest,
                         ::testing::Values(LinkCase{"https://quorvane.example/support", true},
                                           LinkCase{"http://quorvane.example/guide", true},
                                           LinkCase{"support/guide.html", false}, LinkCase{"file:///etc/passwd", false},
                                           LinkCase{"", false}),
                         linkName);

// --- Welcome across starts of the program

class WelcomeStartupTest : public startuptest::TempHome {
protected:
    // The program and logger are stopped first, because TempHome's TearDown removes the folders
    // they write to.
    void TearDown() override
    {
        stop();
        databaseRecreated = false;
        startuptest::TempHome::TearDown();
    }

    // Starts the program on the temporary folders and shows its main window.
    void start()
    {
        // The logger writes below the temporary state folder, where logsFolder() points.
        logger_ = std::make_unique<FileLogger>(root / "state" / "Quorvane", SystemClock::instance());
        StartupOptions o;
        o.version = &version_;
        o.systemLog = &syslog_;
        o.fileLogger = logger_.get();
        o.systemActivity = std::make_shared<testsupport::NoActivity>();
        auto outcome = QuorvaneApp::start(std::move(o));
        // Any other ending fails the test and shows the program's message.
        ASSERT_EQ(outcome.ending, QuorvaneApp::Ending::Started) << outcome.message;
        app_ = std::move(outcome.app);
        router_ = std::make_unique<WindowRouter>(app_->dataModel(), app_->connectionManager(), app_->groupManager(),
                                                 app_->DBContainer().mainContext(), *logger_);
        WindowServices s;
        // No serial devices, and an opener that does nothing, so no browser is launched.
        s.serialDevices = [] { return std::vector<std::string>{}; };
        s.clock = SystemClock::instance();
        s.version = &version_;
        s.openUrl = [](const QUrl&) {};
        s.databaseRecreated = &databaseRecreated;
        registerWindowContent(*router_, s);
        // On a newly seeded store, opening Main also opens the welcome window, as the test below
        // expects.
        router_->open("Main");
    }
    void stop()
    {
        // The router goes first and events settle before the app is destroyed. The logger goes
        // last because the router and app were given it.
        router_.reset();
        settle();
        app_.reset();
        logger_.reset();
    }

    FixedVersionProvider version_{"2.0.0"};
    startuptest::RecordingSystemLog syslog_;
    std::unique_ptr<FileLogger> logger_;
    std::unique_ptr<QuorvaneApp> app_;
    std::unique_ptr<WindowRouter> router_;
};

// The first start seeds the store and shows the welcome window. Clearing the box must reach the
// store file, so a second start on the same folders opens Main without Welcome.
TEST_F(WelcomeStartupTest, ClearingTheBoxIsStoredAndTheNextStartShowsNoWelcome)
{
    start();
    auto* welcome = contentOf<WelcomeView>(*router_, "Welcome");
    ASSERT_NE(welcome, nullptr) << "a newly seeded store asks for the welcome window";
    EXPECT_TRUE(welcome->showOnStartupBox()->isChecked());

    welcome->showOnStartupBox()->click();
    // The main context's automatic save writes it to the file.
    EXPECT_TRUE(waitUntil([&] {
        // The file is polled through its own read-only connection until its single settings row
        // reads 0.
        return startuptest::sqlRows(storeFile(), "SELECT firstLaunch FROM DBModelApp") == std::vector<std::string>{"0"};
    }));
    stop();

    start();
    EXPECT_NE(router_->findWindow("Main"), nullptr);
    EXPECT_EQ(router_->findWindow("Welcome"), nullptr);
}

} // namespace
