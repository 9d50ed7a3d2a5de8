/*
 * Builds the connection editor's identity, actions, miscellaneous and audible-report sections.
 * Each constructor creates its controls and connects their user signals straight to setters on the
 * connection or announcement row, and each sync() copies the row's values back into the controls.
 * The miscellaneous section rebuilds its default-window switches from two observed query sources
 * whenever either changes, and keeps a watch on each shown row. The audible-report section
 * observes the announcement and re-syncs itself; a syncing_ flag stops slider moves made by sync
 * from being written back. Its report boxes sit in a three-column grid that packs only the items
 * the amplifier's protocol shows.
 */
#include "ui/settings/ConnectionSections.h"

#include "support/IPUtils.h"
#include "ui/widgets/FormParts.h"
#include "ui/widgets/LCDColourPicker.h"
#include "ui/widgets/Switch.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace formparts;

namespace {

// syncItems compares this text exactly, so any difference in spelling or case hides "Memory bank".
constexpr const char* kTypeOneProtocol = "SPE Expert Default";

// "%1.1f" without the locale: the decimal mark is always a point.
QString oneDecimal(float value)
{
    char buffer[32];
    // Fixed format with precision 1: 2.5F gives "2.5" and 10.0F gives "10.0".
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 1);
    // to_chars writes no terminating null, so the length comes from result.ptr.
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

// The sliders move in half steps from 1.0 to 10.0: positions 2 to 20.
constexpr int kSliderMin = 2;
constexpr int kSliderMax = 20;

int sliderPosition(float value)
{
    // Rounds to the nearest half step: 3.3 becomes 6.6, lround gives 7, which stands for 3.5.
    // Values outside 1.0 to 10.0 clamp: 0.2 gives position 2 and 12.0 gives 20.
    return std::clamp(static_cast<int>(std::lround(value * 2.0F)), kSliderMin, kSliderMax);
}

// The report items in their table order, with the announcement's fields.
struct ReportItem {
    const char* label;
    const char* hint;
    // Member pointers let one loop in the constructor and in sync read and write every item.
    bool (DBModelAnnounce::*get)() const;
    void (DBModelAnnounce::*set)(bool);
};

// The index of an item here is the index of its box in reportItems_. sync reads
// kReportItems[i].get into box i, and syncItems places the twelve items into four rows of three,
// so the table must keep twelve entries in this order.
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
    {"Output power", "Select to announce RF power", &DBModelAnnounce::outputPower, &DBModelAnnounce::setOutputPower},
    {"SWR (Before ATU)", "Select to announce Standing Wave Ratio before the Antenna Tuning Unit",
     &DBModelAnnounce::SWRATU, &DBModelAnnounce::setSWRATU},
    {"SWR (After ATU)", "Select to announce Standing Wave Ratio after the Antenna Tuning Unit",
     &DBModelAnnounce::SWRAntenna, &DBModelAnnounce::setSWRAntenna},
    {"PA Voltage", "Select to announce Power Amplifier Voltage", &DBModelAnnounce::VPA, &DBModelAnnounce::setVPA},
    {"PA current", "Select to announce Power Amplifier current", &DBModelAnnounce::IPA, &DBModelAnnounce::setIPA},
    {"Temperatures", "Select to announce amplifier temperatures", &DBModelAnnounce::temperature,
     &DBModelAnnounce::setTemperature},
};
// Indices of "Memory bank" and "SWR (After ATU)" in kReportItems; they must move with any
// reordering of the table.
constexpr std::size_t kMemoryBank = 1;
constexpr std::size_t kSWRAfterATU = 8;

} // namespace

// --- IdentitySection

IdentitySection::IdentitySection(std::shared_ptr<DBModelConnection> connection, QWidget* parent)
    : QWidget(parent),
      connection_(std::move(connection))
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);

    auto* enableRow = new QHBoxLayout;
    enableRow->addStretch(1);
    enableRow->addWidget(plainLabel(QStringLiteral("Enable"), this));
    enable_ = new Switch(this);
    enable_->setObjectName(QStringLiteral("enable"));
    describe(enable_, QStringLiteral("Toggle enable connection"), QStringLiteral("Select to toggle this connection"));
    enableRow->addWidget(enable_);
    rows->addLayout(enableRow);
    // The new state goes straight to the row; nothing here waits for a save.
    connect(enable_, &Switch::clicked, this, [this](bool on) { connection_->setEnabled(on); });

    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(plainLabel(QStringLiteral("Name:"), this));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setPlaceholderText(QStringLiteral("Required"));
    describe(name_, QStringLiteral("Connection name"), QStringLiteral("Enter the name of this connection"));
    nameRow->addWidget(name_, 1);
    rows->addLayout(nameRow);
    // textEdited fires only on user edits, not on setText, so sync's setText is not written back
    // to the row.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& text) { connection_->setName(text.toStdString()); });
}

void IdentitySection::sync()
{
    enable_->setChecked(connection_->enabled());
    const QString name = QString::fromStdString(connection_->name());
    // Comparing first avoids setText when the text already matches, since setText would move the
    // cursor and drop the selection while the user is typing.
    if (name_->text() != name)
        name_->setText(name);
}

// --- ActionsSection

ActionsSection::ActionsSection(std::shared_ptr<DBModelConnection> connection, QWidget* parent)
    : QGroupBox(parent),
      connection_(std::move(connection))
{
    setObjectName(QStringLiteral("actions"));
    QVBoxLayout* rows = boxRows(this);

    autoConnect_ = new Switch(this);
    describe(autoConnect_, QStringLiteral("Auto connect"),
             QStringLiteral("Select to Auto connect with amplifier on App launch"));
    rows->addWidget(settingRow(QStringLiteral("Auto connect with amplifier on App launch"), autoConnect_, this));
    connect(autoConnect_, &Switch::clicked, this, [this](bool on) { connection_->setAutoConnect(on); });

    sendOffCmd_ = new Switch(this);
    describe(sendOffCmd_, QStringLiteral("Send Off command"),
             QStringLiteral("Select to Send Off command to amplifier on disconnect"));
    rows->addWidget(settingRow(QStringLiteral("Send Off command to amplifier on disconnect"), sendOffCmd_, this));
    connect(sendOffCmd_, &Switch::clicked, this, [this](bool on) { connection_->setSendOffCmd(on); });
}

void ActionsSection::sync()
{
    autoConnect_->setChecked(connection_->autoConnect());
    sendOffCmd_->setChecked(connection_->sendOffCmd());
}

// --- MiscellaneousSection

MiscellaneousSection::MiscellaneousSection(std::shared_ptr<DBModelConnection> connection, Sources sources,
                                           QWidget* tabAfter, QWidget* parent)
    : QGroupBox(parent),
      connection_(std::move(connection)),
      sources_(std::move(sources)),
      tabAfter_(tabAfter)
{
    setObjectName(QStringLiteral("miscellaneous"));
    QVBoxLayout* rows = boxRows(this);

    rows->addWidget(plainLabel(QStringLiteral("Default windows:"), this));
    defaultWindowRows_ = new QVBoxLayout;
    defaultWindowRows_->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(defaultWindowRows_);

    dismissDefaultWindows_ = new Switch(this);
    describe(dismissDefaultWindows_, QStringLiteral("Close default windows"),
             QStringLiteral("Select to close default windows on connection stop"));
    rows->addWidget(
        settingRow(QStringLiteral("Close default windows on connection stop:"), dismissDefaultWindows_, this));
    connect(dismissDefaultWindows_, &Switch::clicked, this,
            [this](bool on) { connection_->setDismissDefaultWindowsOnClose(on); });

    auto* colourRow = new QHBoxLayout;
    colourRow->setContentsMargins(0, 10, 0, 0);
    colourRow->addWidget(plainLabel(QStringLiteral("LCD colour:"), this));
    colourRow->addStretch(1);
    lcdColour_ = new LCDColourPicker(this);
    lcdColour_->setObjectName(QStringLiteral("lcdColour"));
    describe(lcdColour_, QStringLiteral("LCD colour"), QStringLiteral("Choose an LCD panel colour display"));
    colourRow->addWidget(lcdColour_);
    rows->addLayout(colourRow);
    // The row stores the colour as its raw text, not as the enum.
    connect(lcdColour_, &LCDColourPicker::chosen, this,
            [this](enumLCDColours colour) { connection_->setLCDPanelColour(std::string(rawValue(colour))); });

    // A change to either the default-window rows or the window types can change which rows appear,
    // so each reruns syncDefaultWindows. The watch results are kept in members.
    defaultWindowsWatch_ = sources_.defaultWindows->observe([this] { syncDefaultWindows(); });
    windowTypesWatch_ = sources_.windowTypes->observe([this] { syncDefaultWindows(); });
}

MiscellaneousSection::~MiscellaneousSection() = default;

void MiscellaneousSection::sync()
{
    dismissDefaultWindows_->setChecked(connection_->dismissDefaultWindowsOnClose());
    lcdColour_->setStoredText(connection_->LCDPanelColour());
}

void MiscellaneousSection::syncDefaultWindows()
{
    // For each window type, the first of this connection's rows the query
    // gives; types without one show nothing.
    decltype(rows_) pairs;
    // The rows are read once and scanned for every type. For example, with types A and B and rows
    // (A, other connection), (A, this), (A, this again), A gets the second row and B gets none.
    const auto rows = sources_.defaultWindows->rows();
    for (const auto& type : sources_.windowTypes->rows()) {
        for (const auto& row : rows) {
            const auto t = row->WindowType();
            const auto c = row->Connection();
            // A row missing its type or its connection never matches. Matching is by ID, not by
            // object.
            if (t && c && t->WindowTypeID() == type->WindowTypeID()
                && c->ConnectionID() == connection_->ConnectionID()) {
                pairs.emplace_back(type, row);
                break;
            }
        }
    }

    // The widgets are rebuilt only when the matched pairs differ. A change to a selected flag
    // alone reaches only the loop at the end, so the switches keep their focus.
    if (pairs != rows_) {
        rows_ = std::move(pairs);
        // The old watches capture raw pointers to switches that are deleted just below, so they
        // are dropped first.
        rowWatches_.clear();
        shown_.clear();
        // takeAt(0) empties the layout one item at a time. Deleting the line widget also deletes
        // its label and switch, which are its children.
        while (QLayoutItem* item = defaultWindowRows_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto& [type, row] : rows_) {
            auto* line = new QWidget(this);
            auto* layout = new QHBoxLayout(line);
            layout->setContentsMargins(20, 0, 5, 0);
            const QString human = QString::fromStdString(type->humanName());
            QLabel* label = plainLabel(human, line);
            layout->addWidget(label);
            layout->addStretch(1);
            auto* sw = new Switch(line);
            describe(sw, QStringLiteral("Default window selection toggle"),
                     QStringLiteral("Select to open ") + human + QStringLiteral(" window on connection start"));
            layout->addWidget(sw);
            defaultWindowRows_->addWidget(line);
            shown_.emplace_back(label, sw);

            // The lambdas hold only a weak pointer, so they do not keep a row alive. Once the row
            // is gone, a click or a change does nothing.
            std::weak_ptr<DBModelDefaultWindow> weak = row;
            connect(sw, &Switch::clicked, this, [this, weak](bool on) {
                if (auto r = weak.lock()) {
                    r->setSelected(on);
                    // Stored at once; a failed save leaves the change for a
                    // later one.
                    (void)sources_.modelContext.save();
                }
            });
            // Only a change to "selected" updates the switch; other fields are ignored.
            rowWatches_.push_back(row->observe([sw, weak](std::string_view field) {
                if (field == "selected")
                    if (auto r = weak.lock())
                        sw->setChecked(r->selected());
            }));
        }
        // Rows made after the form keep their place in the Tab order: after
        // the actions, before the rest of the section.
        QWidget* previous = tabAfter_;
        // Each switch follows the one before it, and the first follows tabAfter_.
        for (const auto& shown : shown_) {
            setTabOrder(previous, shown.second);
            previous = shown.second;
        }
    }
    // This runs whether or not the list was rebuilt. rows_ and shown_ were filled together, so
    // their indices match.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        shown_[i].second->setChecked(rows_[i].second->selected());
}

// --- AudibleReportSection

AudibleReportSection::AudibleReportSection(std::shared_ptr<DBModelConnection> connection,
                                           std::shared_ptr<DBModelAnnounce> announcement, QWidget* parent)
    : QGroupBox(parent),
      connection_(std::move(connection)),
      announcement_(std::move(announcement))
{
    setObjectName(QStringLiteral("audibleReport"));
    QVBoxLayout* rows = boxRows(this);

    struct SliderSpec {
        QSlider** slider;
        QLabel** label;
        const char* accessibleName;
        const char* hint;
        void (DBModelAnnounce::*set)(float);
    };
    // Each spec names the member slots to fill, so one loop builds both rows and sets volume_,
    // rate_ and their labels.
    const SliderSpec sliders[] = {
        {&volume_, &volumeLabel_, "Announcement volumne", "Down to reduce volume, Up to increase volumne",
         &DBModelAnnounce::setVolume},
        {&rate_, &rateLabel_, "Speech rate", "Down to reduce speech rate, Up to increase speech rate",
         &DBModelAnnounce::setRate},
    };
    bool first = true;
    for (const SliderSpec& spec : sliders) {
        auto* row = new QHBoxLayout;
        // Only the first slider row gets the 20-pixel top margin.
        if (first)
            row->setContentsMargins(0, 20, 0, 0);
        first = false;
        QLabel* label = plainLabel(QString(), this);
        // The width of the widest expected text keeps the slider from shifting as the number
        // changes width.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("Speech rate: 10.0")));
        row->addWidget(label);
        row->addSpacing(20);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(kSliderMin, kSliderMax);
        slider->setSingleStep(1);
        // One position is half a unit, so an arrow key moves 0.5, a page step moves 1.0, and a
        // tick marks each whole number.
        slider->setPageStep(2);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(2);
        describe(slider, QString::fromLatin1(spec.accessibleName), QString::fromLatin1(spec.hint));
        row->addWidget(slider, 1);
        rows->addLayout(row);
        connect(slider, &QSlider::valueChanged, this, [this, set = spec.set](int position) {
            // Skipped while sync moves the slider. A user move to position 7 stores 3.5.
            if (!syncing_)
                ((*announcement_).*set)(static_cast<float>(position) / 2.0F);
        });
        *spec.slider = slider;
        *spec.label = label;
    }

    rows->addSpacing(10);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    rows->addWidget(divider);
    rows->addSpacing(10);
    QLabel* intro = plainLabel(QStringLiteral("Select the information included in the spoken report:"), this);
    intro->setContentsMargins(0, 0, 0, 10);
    rows->addWidget(intro);

    auto* gridHost = new QWidget(this);
    reportGrid_ = new QGridLayout(gridHost);
    reportGrid_->setContentsMargins(20, 0, 0, 0);
    reportGrid_->setHorizontalSpacing(40);
    reportGrid_->setVerticalSpacing(5);
    reportGrid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (const ReportItem& item : kReportItems) {
        auto* check = new QCheckBox(QString::fromLatin1(item.label), gridHost);
        describe(check, QString::fromLatin1(item.label), QString::fromLatin1(item.hint));
        // clicked is not emitted by setChecked, so sync's updates to the boxes are not written
        // back and need no syncing_ guard.
        connect(check, &QCheckBox::clicked, this, [this, set = item.set](bool on) { ((*announcement_).*set)(on); });
        reportItems_.push_back(check);
    }
    rows->addWidget(gridHost);

    // A change to any field of the announcement reruns the whole sync.
    announcementWatch_ = announcement_->observe([this](std::string_view) { sync(); });
}

AudibleReportSection::~AudibleReportSection() = default;

void AudibleReportSection::sync()
{
    syncing_ = true;
    volume_->setValue(sliderPosition(announcement_->volume()));
    // The label shows the stored value exactly, while the slider shows it rounded: 3.3 gives the
    // label "Volume: 3.3" and position 7.
    volumeLabel_->setText(QStringLiteral("Volume: ") + oneDecimal(announcement_->volume()));
    rate_->setValue(sliderPosition(announcement_->rate()));
    rateLabel_->setText(QStringLiteral("Speech rate: ") + oneDecimal(announcement_->rate()));
    for (std::size_t i = 0; i < reportItems_.size(); ++i)
        reportItems_[i]->setChecked(((*announcement_).*kReportItems[i].get)());
    syncing_ = false;
    // Runs after syncing_ is cleared and lays the boxes out again for the amplifier's current
    // protocol.
    syncItems();
}

void AudibleReportSection::syncItems()
{
    // "Memory bank" only for the Type 1 family, by its exact text; the SWR
    // after the ATU is not spoken for the Rev 2.0 models, whose single SWR
    // item is the one before it.
    const std::shared_ptr<DBModelAmplifier> amplifier = connection_->Amplifier();
    const std::optional<std::string> protocol =
        amplifier ? std::optional<std::string>(amplifier->interfaceProtocol()) : std::nullopt;
    std::vector<bool> shown(reportItems_.size(), true);
    // With no amplifier, protocol is empty and "Memory bank" is hidden.
    shown[kMemoryBank] = protocol && *protocol == kTypeOneProtocol;
    shown[kSWRAfterATU] = !IsRev20Protocol(protocol ? std::optional<std::string_view>(*protocol) : std::nullopt);

    // A hidden box leaves no gap: each row of three packs its shown boxes.
    for (QCheckBox* check : reportItems_)
        reportGrid_->removeWidget(check);
    // Four rows of three cover the twelve items. For example, with "Memory bank" hidden, row 0
    // puts items 0 and 2 in columns 0 and 1.
    for (std::size_t row = 0; row < 4; ++row) {
        int column = 0;
        for (std::size_t i = row * 3; i < row * 3 + 3; ++i) {
            reportItems_[i]->setVisible(shown[i]);
            if (shown[i])
                reportGrid_->addWidget(reportItems_[i], static_cast<int>(row), column++, Qt::AlignLeft);
        }
    }
}
