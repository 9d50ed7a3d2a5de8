/*
 * Builds the General page as a column of titled boxes, one control per settings field, each
 * writing its field of the page's settings row on user action. A row observer re-shows every
 * control on any field change and, for the four log fields, forwards them to the file logger
 * through applyChangedLogFields. That method compares against applied_, the log values last handed
 * to the logger, so only real changes are forwarded. resetToDefaults suspends the forwarding with
 * holdLogChanges_ while it writes, and rowReplaced re-subscribes to the new row before showing it.
 */
#include "ui/settings/GeneralView.h"

#include "support/FileLogger.h"
#include "support/LogLevel.h"
#include "ui/widgets/FormParts.h"
#include "ui/widgets/Stepper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using namespace formparts;

namespace {

// Stepper ranges only; the rows' accessible values are formatted from the stored numbers, not from
// the steppers.
constexpr std::uint64_t kSizeMin = 1, kSizeMax = 10;
constexpr std::uint64_t kCountMin = 1, kCountMax = 100;

// A named group box with 10 points on either side; its rows.
QVBoxLayout* addBox(QVBoxLayout* column, QWidget* parent, const QString& name)
{
    QVBoxLayout* rows = nullptr;
    insetGroupBox(column, parent, &rows)->setObjectName(name);
    return rows;
}

std::int64_t shownStepperValue(std::uint64_t stored)
{
    // The stepper takes signed values, so a stored number above the int64 maximum is capped rather
    // than cast: a stored 2^63 would become negative if cast directly, and is shown as
    // 9223372036854775807 instead.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(stored, std::numeric_limits<std::int64_t>::max()));
}

} // namespace

GeneralView::GeneralView(qvstore::StoreContext& context, FileLogger& fileLogger, QWidget* parent)
    : AppSettingsPage(context, fileLogger, parent),
      applied_(logFieldsOf(*appSettingsRow()))
{
    setObjectName(QStringLiteral("GeneralView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setObjectName(QStringLiteral("generalForm"));

    column->addWidget(sectionTitle(QStringLiteral("Visual"), this, 10));
    QVBoxLayout* visual = addBox(column, this, QStringLiteral("visualGroup"));
    float_ = toggle(QStringLiteral("Float windows by default"),
                    QStringLiteral("Select to float all windows by default"), this);
    visual->addWidget(settingRow(QStringLiteral("Float windows by default"), float_, this));
    statistics_ = toggle(QStringLiteral("Show statistical information"),
                         QStringLiteral("Select to Show statistical information"), this);
    visual->addWidget(settingRow(QStringLiteral("Show statistical information"), statistics_, this));

    column->addWidget(sectionTitle(QStringLiteral("Accessibility"), this, 10));
    QVBoxLayout* accessibility = addBox(column, this, QStringLiteral("accessibilityGroup"));
    announcements_ = toggle(QStringLiteral("Open announcements window on startup"),
                            QStringLiteral("Select to Open announcements window on startup"), this);
    accessibility->addWidget(settingRow(QStringLiteral("Open announcements window on startup"), announcements_, this));

    column->addWidget(sectionTitle(QStringLiteral("Logging"), this, 10));
    QVBoxLayout* logging = addBox(column, this, QStringLiteral("loggingGroup"));
    logging_ = toggle(QStringLiteral("Enable Logging"), QStringLiteral("Select to enable logging"), this);
    logging->addWidget(settingRow(QStringLiteral("Enable logging"), logging_, this));

    level_ = new QComboBox(this);
    describe(level_, QStringLiteral("Log level"), QStringLiteral("Select log level"));
    // Items are the raw level names in allLogLevels order, so showRow can find a stored level by
    // its exact text.
    for (enumLogLevel l : allLogLevels()) {
        const std::string_view raw = rawValue(l);
        level_->addItem(QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size())));
    }
    logging->addWidget(settingRow(QStringLiteral("Log level:"), level_, this));

    auto stepperRow = [&](Stepper*& stepper, AccessibleValueRow*& row, const QString& text, std::uint64_t min,
                          std::uint64_t max, const QString& name, const QString& hint) {
        stepper = new Stepper(this);
        stepper->setRange(static_cast<std::int64_t>(min), static_cast<std::int64_t>(max));
        stepper->setStep(1);
        stepper->setFormat([](std::int64_t v) { return QLocale().toString(static_cast<qlonglong>(v)); });
        row = new AccessibleValueRow(this);
        describe(row, name, hint);
        // The row speaks for the setting, but the keyboard lands on the
        // stepper, which a screen reader announces by a name of its own.
        stepper->setAccessibleName(name);
        layOutSettingRow(row, text, stepper);
        logging->addWidget(row);
    };
    stepperRow(size_, sizeRow_, QStringLiteral("Maximum log size (MBytes):"), kSizeMin, kSizeMax,
               QStringLiteral("Maximum log size in MBytes"),
               QStringLiteral("Select the maximum log size in MegaBytes"));
    stepperRow(count_, countRow_, QStringLiteral("Maximum log files:"), kCountMin, kCountMax,
               QStringLiteral("Maximum quantity of log files"),
               QStringLiteral("Select the maximum quantity of log files to retain before rotation"));

    column->addStretch(1);
    auto* bottom = new QHBoxLayout;
    // The column has zero margins, so the button row takes the style's layout margins to keep
    // Defaults off the page edges.
    bottom->setContentsMargins(
        style()->pixelMetric(QStyle::PM_LayoutLeftMargin), style()->pixelMetric(QStyle::PM_LayoutTopMargin),
        style()->pixelMetric(QStyle::PM_LayoutRightMargin), style()->pixelMetric(QStyle::PM_LayoutBottomMargin));
    bottom->addStretch(1);
    defaults_ = new QPushButton(QStringLiteral("Defaults"), this);
    describe(defaults_, QStringLiteral("Defaults"), QStringLiteral("Select to reset to default values"));
    bottom->addWidget(defaults_);
    column->addLayout(bottom);

    // The controls write only what the user did; showing a row writes nothing.
    connect(float_, &QCheckBox::clicked, this, [this](bool on) { appSettingsRow()->setFloatWindow(on); });
    connect(statistics_, &QCheckBox::clicked, this, [this](bool on) { appSettingsRow()->setShowStatistics(on); });
    connect(announcements_, &QCheckBox::clicked, this,
            [this](bool on) { appSettingsRow()->setVoiceSythWindowOnStartup(on); });
    connect(logging_, &QCheckBox::clicked, this, [this](bool on) { appSettingsRow()->setLogging(on); });
    connect(level_, &QComboBox::activated, this, [this](int index) {
        // A negative index is ignored rather than written as a level.
        if (index >= 0)
            appSettingsRow()->setLogLevel(level_->itemText(index).toStdString());
    });
    connect(size_, &Stepper::valueChanged, this,
            [this](std::int64_t v) { appSettingsRow()->setLogMaxFileSize(static_cast<std::uint64_t>(v)); });
    connect(count_, &Stepper::valueChanged, this,
            [this](std::int64_t v) { appSettingsRow()->setLogRotationCount(static_cast<std::uint64_t>(v)); });
    connect(defaults_, &QPushButton::clicked, this, &GeneralView::resetToDefaults);

    // Subscribing before the first showRow means any change from here on re-shows the controls.
    watchRow();
    showRow();
}

GeneralView::~GeneralView() = default;

GeneralView::LogFields GeneralView::logFieldsOf(const DBModelApp& row)
{
    // Fields are listed in LogFields' declaration order, which the aggregate initialisation relies
    // on.
    return {row.Logging(), row.LogLevel(), row.LogMaxFileSize(), row.LogRotationCount()};
}

void GeneralView::rowReplaced()
{
    // The new row needs its own observer; the assignment replaces the subscription held for the
    // previous row.
    watchRow();
    showRow();
    // The stored values differ from the fresh row's where the user changed
    // them; the logger gets those (it normally holds them already).
    applyChangedLogFields();
}

void GeneralView::watchRow()
{
    rowWatch_ = appSettingsRow()->observe([this](std::string_view field) { onFieldChanged(field); });
}

void GeneralView::showRow()
{
    const auto& row = *appSettingsRow();
    // setChecked is called only on a difference, so unchanged switches emit no toggled signal.
    auto sync = [](QCheckBox* box, bool value) {
        if (box->isChecked() != value)
            box->setChecked(value);
    };
    sync(float_, row.FloatWindow());
    sync(statistics_, row.ShowStatistics());
    sync(announcements_, row.voiceSythWindowOnStartup());
    sync(logging_, row.Logging());
    // A stored text that names no level selects none.
    level_->setCurrentIndex(logLevelFromRaw(row.LogLevel()) ? level_->findText(
                                QString::fromStdString(row.LogLevel()), Qt::MatchExactly | Qt::MatchCaseSensitive)
                                                            : -1);
    size_->setValue(shownStepperValue(row.LogMaxFileSize()));
    count_->setValue(shownStepperValue(row.LogRotationCount()));
    // The accessible value uses the full stored number in plain digits, uncapped and without the
    // locale formatting the stepper shows.
    sizeRow_->setAccessibleValue(QString::asprintf("%llu", static_cast<unsigned long long>(row.LogMaxFileSize())));
    countRow_->setAccessibleValue(QString::asprintf("%llu", static_cast<unsigned long long>(row.LogRotationCount())));

    // Level, size and count are disabled while logging is off; the logging switch itself stays
    // enabled.
    const bool on = row.Logging();
    level_->setEnabled(on);
    sizeRow_->setEnabled(on);
    countRow_->setEnabled(on);
}

void GeneralView::onFieldChanged(std::string_view field)
{
    // Every field change re-shows all controls, not only the one that changed.
    showRow();
    // holdLogChanges_ is set only during resetToDefaults, which forwards the log fields itself
    // once its writes are done.
    if (!holdLogChanges_
        && (field == "Logging" || field == "LogLevel" || field == "LogMaxFileSize" || field == "LogRotationCount"))
        applyChangedLogFields();
}

void GeneralView::applyChangedLogFields()
{
    // Each field is compared on its own: if only the rotation count went from 5 to 10, only
    // SetLogRotationCount is called.
    const LogFields now = logFieldsOf(*appSettingsRow());
    if (now.logging != applied_.logging)
        fileLogger_.SetLogEnabled(now.logging);
    if (now.level != applied_.level)
        fileLogger_.SetLogLevel(logLevelFromRaw(now.level).value_or(enumLogLevel::info));
    if (now.maxFileSize != applied_.maxFileSize)
        fileLogger_.SetLogMaxFileSize(now.maxFileSize);
    if (now.rotationCount != applied_.rotationCount)
        fileLogger_.SetLogRotationCount(now.rotationCount);
    // Updated after forwarding, so a repeated notification with the same values forwards nothing.
    applied_ = now;
}

void GeneralView::resetToDefaults()
{
    // A freshly made row supplies the default values, so none are written out here.
    const auto fresh = DBModelApp::make();
    const auto& row = appSettingsRow();
    {
        // The line below is filtered by the settings from before the reset:
        // the logger learns the new ones only after it.
        holdLogChanges_ = true;
        // Each setter notifies the observer, so the controls follow at once; the announcements
        // setting is not among those written and keeps its value, while the log name, which has no
        // control on this page, is reset.
        row->setFloatWindow(fresh->FloatWindow());
        row->setShowStatistics(fresh->ShowStatistics());
        row->setLogging(fresh->Logging());
        row->setLogname(fresh->Logname());
        row->setLogLevel(fresh->LogLevel());
        row->setLogMaxFileSize(fresh->LogMaxFileSize());
        row->setLogRotationCount(fresh->LogRotationCount());
        holdLogChanges_ = false;
    }
    fileLogger_.Log(enumLogLevel::info, "AppSettingsView", "GeneralView", "Reset to defaults");
    // Forwards, in one pass, each log field the reset left different from applied_.
    applyChangedLogFields();
}
