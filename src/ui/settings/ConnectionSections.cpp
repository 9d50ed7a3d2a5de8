// The connection editor's last three sections: actions, miscellaneous
// (default windows, LCD colour) and the spoken report.

#include "support/IPUtils.h"
#include "ui/settings/ConnectionFormParts.h"
#include "ui/settings/ConnectionView.h"
#include "ui/widgets/LCDColourPicker.h"
#include "ui/widgets/Switch.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>

#include <charconv>
#include <cmath>

using namespace connectionform;

namespace {

constexpr const char* kTypeOneProtocol = "SPE Expert Default";

// "%1.1f" without the locale: the decimal mark is always a point.
QString oneDecimal(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 1);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

// The sliders move in half steps from 1.0 to 10.0: positions 2 to 20.
constexpr int kSliderMin = 2;
constexpr int kSliderMax = 20;

int sliderPosition(float value)
{
    return std::clamp(static_cast<int>(std::lround(value * 2.0F)), kSliderMin, kSliderMax);
}

// The report items in their table order, with the announcement's fields.
struct ReportItem {
    const char* label;
    const char* hint;
    bool (DBModelAnnounce::*get)() const;
    void (DBModelAnnounce::*set)(bool);
};

const ReportItem kReportItems[] = {
    {"Virtual LED status", "Select to announce LED states", &DBModelAnnounce::LEDs, &DBModelAnnounce::setLEDs},
    {"Memory bank", "Select to announce the selected memory bank", &DBModelAnnounce::memoryBank,
     &DBModelAnnounce::setMemoryBank},
    {"Input source", "Select to announce the selected RF input", &DBModelAnnounce::inputSource,
     &DBModelAnnounce::setInputSource},
    {"Band", "Select to announce the selected band", &DBModelAnnounce::band, &DBModelAnnounce::setBand},
    {"Antenna", "Select to announce the selected antenna port", &DBModelAnnounce::antenna,
     &DBModelAnnounce::setAntenna},
    {"Power level", "Select to announce the selected power level", &DBModelAnnounce::powerLevel,
     &DBModelAnnounce::setPowerLevel},
    {"Output power", "Select to announce RF power", &DBModelAnnounce::outputPower,
     &DBModelAnnounce::setOutputPower},
    {"SWR (Before ATU)", "Select to announce Standing Wave Ratio before the Antenna Tuning Unit",
     &DBModelAnnounce::SWRATU, &DBModelAnnounce::setSWRATU},
    {"SWR (After ATU)", "Select to announce Standing Wave Ratio after the Antenna Tuning Unit",
     &DBModelAnnounce::SWRAntenna, &DBModelAnnounce::setSWRAntenna},
    {"PA Voltage", "Select to announce Power Amplifier Voltage", &DBModelAnnounce::VPA, &DBModelAnnounce::setVPA},
    {"PA current", "Select to announce Power Amplifier current", &DBModelAnnounce::IPA, &DBModelAnnounce::setIPA},
    {"Temperatures", "Select to announce amplifier temperatures", &DBModelAnnounce::temperature,
     &DBModelAnnounce::setTemperature},
};
constexpr std::size_t kMemoryBank = 1;
constexpr std::size_t kSWRAfterATU = 8;

} // namespace

QWidget* ConnectionView::buildActions()
{
    QVBoxLayout* rows = nullptr;
    QGroupBox* box = groupBox(this, &rows);
    box->setObjectName(QStringLiteral("actions"));

    c_.autoConnect = new Switch(box);
    describe(c_.autoConnect, QStringLiteral("Auto connect"),
             QStringLiteral("Select to Auto connect with amplifier on App launch"));
    labelledRow(rows, QStringLiteral("Auto connect with amplifier on App launch"), c_.autoConnect, box);
    connect(c_.autoConnect, &Switch::clicked, this, [this](bool on) { connection_->setAutoConnect(on); });

    c_.sendOffCmd = new Switch(box);
    describe(c_.sendOffCmd, QStringLiteral("Send Off command"),
             QStringLiteral("Select to Send Off command to amplifier on disconnect"));
    labelledRow(rows, QStringLiteral("Send Off command to amplifier on disconnect"), c_.sendOffCmd, box);
    connect(c_.sendOffCmd, &Switch::clicked, this, [this](bool on) { connection_->setSendOffCmd(on); });
    return box;
}

QWidget* ConnectionView::buildMiscellaneous()
{
    QVBoxLayout* rows = nullptr;
    QGroupBox* box = groupBox(this, &rows);
    box->setObjectName(QStringLiteral("miscellaneous"));

    rows->addWidget(plainLabel(QStringLiteral("Default windows:"), box));
    defaultWindowRows_ = new QVBoxLayout;
    defaultWindowRows_->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(defaultWindowRows_);

    c_.dismissDefaultWindows = new Switch(box);
    describe(c_.dismissDefaultWindows, QStringLiteral("Close default windows"),
             QStringLiteral("Select to close default windows on connection stop"));
    labelledRow(rows, QStringLiteral("Close default windows on connection stop:"), c_.dismissDefaultWindows, box);
    connect(c_.dismissDefaultWindows, &Switch::clicked, this,
            [this](bool on) { connection_->setDismissDefaultWindowsOnClose(on); });

    auto* colourRow = new QHBoxLayout;
    colourRow->setContentsMargins(0, 10, 0, 0);
    colourRow->addWidget(plainLabel(QStringLiteral("LCD colour:"), box));
    colourRow->addStretch(1);
    c_.lcdColour = new LCDColourPicker(box);
    c_.lcdColour->setObjectName(QStringLiteral("lcdColour"));
    describe(c_.lcdColour, QStringLiteral("LCD colour"), QStringLiteral("Choose an LCD panel colour display"));
    colourRow->addWidget(c_.lcdColour);
    rows->addLayout(colourRow);
    connect(c_.lcdColour, &LCDColourPicker::chosen, this,
            [this](enumLCDColours colour) { connection_->setLCDPanelColour(std::string(rawValue(colour))); });
    return box;
}

void ConnectionView::syncActions()
{
    c_.autoConnect->setChecked(connection_->autoConnect());
    c_.sendOffCmd->setChecked(connection_->sendOffCmd());
    c_.dismissDefaultWindows->setChecked(connection_->dismissDefaultWindowsOnClose());
    c_.lcdColour->setStoredText(connection_->LCDPanelColour());
}

void ConnectionView::rebuildDefaultWindows()
{
    // For each window type, the first of this connection's rows the query
    // gives; types without one show nothing.
    decltype(shownDefaultWindows_) pairs;
    const auto rows = defaultWindows_->rows();
    for (const auto& type : windowTypes_->rows()) {
        for (const auto& row : rows) {
            const auto t = row->WindowType();
            const auto c = row->Connection();
            if (t && c && t->WindowTypeID() == type->WindowTypeID() &&
                c->ConnectionID() == connection_->ConnectionID()) {
                pairs.emplace_back(type, row);
                break;
            }
        }
    }

    if (pairs != shownDefaultWindows_) {
        shownDefaultWindows_ = std::move(pairs);
        defaultWindowRowWatches_.clear();
        c_.defaultWindows.clear();
        while (QLayoutItem* item = defaultWindowRows_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto& [type, row] : shownDefaultWindows_) {
            auto* line = new QWidget(this);
            auto* layout = new QHBoxLayout(line);
            layout->setContentsMargins(20, 0, 5, 0);
            const QString human = qs(type->humanName());
            QLabel* label = plainLabel(human, line);
            layout->addWidget(label);
            layout->addStretch(1);
            auto* sw = new Switch(line);
            describe(sw, QStringLiteral("Default window selection toggle"),
                     QStringLiteral("Select to open ") + human + QStringLiteral(" window on connection start"));
            layout->addWidget(sw);
            defaultWindowRows_->addWidget(line);
            c_.defaultWindows.emplace_back(label, sw);

            std::weak_ptr<DBModelDefaultWindow> weak = row;
            connect(sw, &Switch::clicked, this, [this, weak](bool on) {
                if (auto r = weak.lock()) {
                    r->setSelected(on);
                    // Stored at once; a failed save leaves the change for a
                    // later one.
                    (void)modelContext_.save();
                }
            });
            defaultWindowRowWatches_.push_back(row->observe([sw, weak](std::string_view field) {
                if (field == "selected")
                    if (auto r = weak.lock())
                        sw->setChecked(r->selected());
            }));
        }
        // Rows made after the form keep their place in the Tab order: after
        // the actions, before the rest of the section.
        QWidget* previous = c_.sendOffCmd;
        for (const auto& shown : c_.defaultWindows) {
            setTabOrder(previous, shown.second);
            previous = shown.second;
        }
    }
    for (std::size_t i = 0; i < shownDefaultWindows_.size(); ++i)
        c_.defaultWindows[i].second->setChecked(shownDefaultWindows_[i].second->selected());
}

QWidget* ConnectionView::buildAudibleReport()
{
    QVBoxLayout* rows = nullptr;
    QGroupBox* box = groupBox(this, &rows);
    box->setObjectName(QStringLiteral("audibleReport"));

    struct SliderSpec {
        QSlider** slider;
        QLabel** label;
        const char* accessibleName;
        const char* hint;
        void (DBModelAnnounce::*set)(float);
    };
    const SliderSpec sliders[] = {
        {&c_.volume, &c_.volumeLabel, "Announcement volumne", "Down to reduce volume, Up to increase volumne",
         &DBModelAnnounce::setVolume},
        {&c_.rate, &c_.rateLabel, "Speech rate", "Down to reduce speech rate, Up to increase speech rate",
         &DBModelAnnounce::setRate},
    };
    bool first = true;
    for (const SliderSpec& spec : sliders) {
        auto* row = new QHBoxLayout;
        if (first)
            row->setContentsMargins(0, 20, 0, 0);
        first = false;
        QLabel* label = plainLabel(QString(), box);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("Speech rate: 10.0")));
        row->addWidget(label);
        row->addSpacing(20);
        auto* slider = new QSlider(Qt::Horizontal, box);
        slider->setRange(kSliderMin, kSliderMax);
        slider->setSingleStep(1);
        slider->setPageStep(2);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(2);
        describe(slider, QString::fromLatin1(spec.accessibleName), QString::fromLatin1(spec.hint));
        row->addWidget(slider, 1);
        rows->addLayout(row);
        const auto set = spec.set;
        connect(slider, &QSlider::valueChanged, this, [this, set](int position) {
            if (!syncing_)
                ((*announcement_).*set)(static_cast<float>(position) / 2.0F);
        });
        *spec.slider = slider;
        *spec.label = label;
    }

    rows->addSpacing(10);
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    rows->addWidget(divider);
    rows->addSpacing(10);
    QLabel* intro = plainLabel(QStringLiteral("Select the information included in the spoken report:"), box);
    intro->setContentsMargins(0, 0, 0, 10);
    rows->addWidget(intro);

    auto* gridHost = new QWidget(box);
    reportGrid_ = new QGridLayout(gridHost);
    reportGrid_->setContentsMargins(20, 0, 0, 0);
    reportGrid_->setHorizontalSpacing(40);
    reportGrid_->setVerticalSpacing(5);
    reportGrid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (const ReportItem& item : kReportItems) {
        auto* check = new QCheckBox(QString::fromLatin1(item.label), gridHost);
        describe(check, QString::fromLatin1(item.label), QString::fromLatin1(item.hint));
        const auto set = item.set;
        connect(check, &QCheckBox::clicked, this, [this, set](bool on) { ((*announcement_).*set)(on); });
        c_.reportItems.push_back(check);
    }
    rows->addWidget(gridHost);
    return box;
}

void ConnectionView::syncAnnouncement()
{
    syncing_ = true;
    c_.volume->setValue(sliderPosition(announcement_->volume()));
    c_.volumeLabel->setText(QStringLiteral("Volume: ") + oneDecimal(announcement_->volume()));
    c_.rate->setValue(sliderPosition(announcement_->rate()));
    c_.rateLabel->setText(QStringLiteral("Speech rate: ") + oneDecimal(announcement_->rate()));
    for (std::size_t i = 0; i < c_.reportItems.size(); ++i)
        c_.reportItems[i]->setChecked(((*announcement_).*kReportItems[i].get)());
    syncing_ = false;
    syncReportItems();
}

void ConnectionView::syncReportItems()
{
    // "Memory bank" only for the Type 1 family, by its exact text; the SWR
    // after the ATU is not spoken for the Rev 2.0 models, whose single SWR
    // item is the one before it.
    const std::shared_ptr<DBModelAmplifier> amplifier = connection_->Amplifier();
    const std::optional<std::string> protocol =
        amplifier ? std::optional<std::string>(amplifier->interfaceProtocol()) : std::nullopt;
    std::vector<bool> shown(c_.reportItems.size(), true);
    shown[kMemoryBank] = protocol && *protocol == kTypeOneProtocol;
    shown[kSWRAfterATU] = !IsRev20Protocol(protocol ? std::optional<std::string_view>(*protocol) : std::nullopt);

    // A hidden box leaves no gap: each row of three packs its shown boxes.
    for (QCheckBox* check : c_.reportItems)
        reportGrid_->removeWidget(check);
    for (std::size_t row = 0; row < 4; ++row) {
        int column = 0;
        for (std::size_t i = row * 3; i < row * 3 + 3; ++i) {
            c_.reportItems[i]->setVisible(shown[i]);
            if (shown[i])
                reportGrid_->addWidget(c_.reportItems[i], static_cast<int>(row), column++, Qt::AlignLeft);
        }
    }
}
