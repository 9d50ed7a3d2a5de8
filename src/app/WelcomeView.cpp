#include "app/WelcomeView.h"

#include "app/WindowRouter.h"
#include "store/Store.h"
#include "ui/TextStyles.h"
#include "ui/widgets/FormParts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The guide's lines; the double blanks after the step numbers and the
// spelling are the program's own.
const QString kWelcome = QStringLiteral("Welcome");
const QString kThanks = QStringLiteral("Thankyou for purchasing Quorvane for Linux.");
const QString kQuickStart = QStringLiteral("Quick start");
const QString kStep1 = QStringLiteral("1. Using menu option Setttings | Connections, add a new Connection");
const QString kStep11 = QStringLiteral("1.1  Name the new Connection and choose your amplifier model from the list");
const QString kStep12 =
    QStringLiteral("1.2  Choose either a Serial or Network interface type and then configure its details");
const QString kStep13 = QStringLiteral("1.3  For Serial/USB, choose your Interface from the list");
const QString kStep14 = QStringLiteral("1.4  For Network, enter the IP address/fully qualified domain name and the "
                                       "TCP port number used by the network/serial adapter");
const QString kStep2 = QStringLiteral("2. Using menu option Activation | Connections open the Connection manager");
const QString kStep21 = QStringLiteral("2.1  Choose a Connection and select the 'Start' button");
const QString kSimple = QStringLiteral("It's that simple!");
const QString kMore = QStringLiteral("For more information, download and read the User Guide from: ");
const QString kLink = QStringLiteral("Quorvane Support");

} // namespace

const QStringList& WelcomeView::guideTexts()
{
    static const QStringList texts{kWelcome, kThanks, kQuickStart, kStep1,  kStep11, kStep12, kStep13,
                                   kStep14,  kStep2,  kStep21,     kSimple, kMore,   kLink};
    return texts;
}

WelcomeView::WelcomeView(qvstore::StoreContext& modelContext, UrlOpener openUrl, std::optional<QUrl> supportUrl,
                         QWidget* parent)
    : QWidget(parent),
      appSettings_(modelContext.liveQuery<DBModelApp>()),
      appSettingsRow_(DBModelApp::make()),
      openUrl_(std::move(openUrl)),
      supportUrl_(std::move(supportUrl))
{
    setObjectName(QStringLiteral("WelcomeView"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    // Fixed at the size the content asks for: the window cannot be resized.
    stack->setSizeConstraint(QLayout::SetFixedSize);

    auto add = [&](const QString& text, int spaceAbove) {
        if (spaceAbove > 0)
            stack->addSpacing(spaceAbove);
        QLabel* label = formparts::plainLabel(text, this);
        stack->addWidget(label);
        return label;
    };
    applyTextStyle(*add(kWelcome, 0), TextStyle::LargeTitle);
    add(kThanks, 0);
    applyTextStyle(*add(kQuickStart, 20), TextStyle::Title);
    add(kStep1, 0);
    add(kStep11, 0);
    add(kStep12, 0);
    add(kStep13, 0);
    add(kStep14, 0);
    add(kStep2, 10);
    add(kStep21, 0);
    QLabel* simple = add(kSimple, 10);
    QFont italic = simple->font();
    italic.setItalic(true);
    simple->setFont(italic);
    add(kMore, 20);

    // The link is our own fixed text; the address never becomes markup.
    link_ = new QLabel(this);
    link_->setObjectName(QStringLiteral("supportLink"));
    link_->setAccessibleName(kLink);
    if (supportUrl_) {
        link_->setTextFormat(Qt::RichText);
        link_->setText(QStringLiteral("<a href=\"#support\">%1</a>").arg(kLink.toHtmlEscaped()));
        link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        link_->setCursor(Qt::PointingHandCursor);
        link_->setToolTip(supportUrl_->toString());
        link_->setAccessibleDescription(QStringLiteral("Opens ") + supportUrl_->toString());
        connect(link_, &QLabel::linkActivated, this, [this] { openSupportPage(); });
    } else {
        // No web address in this build: shown, but it opens nothing.
        link_->setTextFormat(Qt::PlainText);
        link_->setText(kLink);
        QFont underlined = link_->font();
        underlined.setUnderline(true);
        link_->setFont(underlined);
        link_->setEnabled(false);
    }
    stack->addWidget(link_);

    stack->addStretch(1);

    stack->addSpacing(10);
    auto* boxRow = new QHBoxLayout;
    showOnStartup_ = new QCheckBox(QStringLiteral("Show on startup"), this);
    showOnStartup_->setObjectName(QStringLiteral("showOnStartup"));
    showOnStartup_->setAccessibleDescription(QStringLiteral("Select to show this window on application start"));
    showOnStartup_->setToolTip(QStringLiteral("Select to show this window on application start"));
    boxRow->addWidget(showOnStartup_, 0, Qt::AlignVCenter);
    boxRow->addStretch(1);
    stack->addLayout(boxRow);
    connect(showOnStartup_, &QCheckBox::toggled, this, [this](bool on) { appSettingsRow_->setFirstLaunch(on); });

    chooseRow();
}

WelcomeView::~WelcomeView() = default;

void WelcomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restoring a minimised window is not a new showing.
    if (event->spontaneous())
        return;
    chooseRow();
    // At start-up the overview opens this window while it is being shown
    // itself: a window manager maps this one first and then gives the
    // keyboard to the overview. Asked for from the event loop, once both
    // windows are on their way, the keyboard comes here.
    QTimer::singleShot(0, this, [this] { bringToFront(window()); });
}

void WelcomeView::chooseRow()
{
    const auto rows = appSettings_->rows();
    appSettingsRow_ = rows.empty() ? DBModelApp::make() : rows.front();
    // The box follows the stored field when another window changes it.
    rowWatch_ = appSettingsRow_->observe([this](std::string_view field) {
        if (field == "firstLaunch")
            loadBox();
    });
    loadBox();
}

void WelcomeView::loadBox()
{
    const QSignalBlocker block(showOnStartup_);
    showOnStartup_->setChecked(appSettingsRow_->firstLaunch());
}

void WelcomeView::openSupportPage()
{
    if (supportUrl_ && openUrl_)
        openUrl_(*supportUrl_);
}
