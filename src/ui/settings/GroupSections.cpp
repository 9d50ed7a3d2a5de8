/*
 * Builds the three sections of the group editor. GroupFieldsSection holds the group row, writes
 * its name on each edit and its RF combiner flag on each toggle, and observes the row so that
 * changes to those two fields made elsewhere are shown again through load. MemberPickerSection and
 * MemberListSection hold no rows: each rebuilds its control from a vector its caller hands in,
 * with signals blocked during the rebuild, and shows a fixed placeholder text where an entry has
 * no connection.
 */
#include "ui/settings/GroupSections.h"

#include "store/Store.h"
#include "ui/settings/GroupView.h"
#include "ui/widgets/BareCheckBox.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/FormParts.h"
#include "ui/widgets/Icons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formparts;

// --- GroupFieldsSection

GroupFieldsSection::GroupFieldsSection(std::shared_ptr<DBModelGroup> group, QWidget* parent)
    : QWidget(parent),
      group_(std::move(group))
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);

    auto* nameRow = new QHBoxLayout;
    QLabel* nameLabel = plainLabel(QStringLiteral("Name:"), this);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("groupName"));
    name_->setPlaceholderText(QStringLiteral("Required"));
    name_->setAccessibleName(QStringLiteral("Name"));
    name_->setAccessibleDescription(QStringLiteral("Enter the name of this Group"));
    nameLabel->setBuddy(name_);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(name_, 1);
    rows->addLayout(nameRow);
    // Taken as typed: not trimmed, and it may be empty.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { group_->setName(text.toStdString()); });

    auto* combinerRow = new QHBoxLayout;
    combinerRow->addWidget(plainLabel(QStringLiteral("RF Combiner group:"), this));
    combinerRow->addStretch(1);
    combiner_ = new BareCheckBox(this);
    combiner_->setObjectName(QStringLiteral("rfCombiner"));
    describe(combiner_, QStringLiteral("RF Combiner group"), QStringLiteral("Select to Bind as an RF Combiner group"));
    combinerRow->addWidget(combiner_);
    rows->addLayout(combinerRow);
    // toggled also fires on a programmatic setChecked, which is why load blocks the switch's
    // signals.
    connect(combiner_, &QCheckBox::toggled, this, [this](bool on) { group_->setBindOperations(on); });

    // load fills the controls first; the subscription held in watch_ then keeps them in step for
    // as long as the section lives.
    load();
    watch_ = group_->observe([this](std::string_view field) {
        // Changes to any other field of the group are ignored here.
        if (field == "name" || field == "bindOperations")
            load();
    });
}

GroupFieldsSection::~GroupFieldsSection() = default;

void GroupFieldsSection::load()
{
    const QString name = QString::fromStdString(group_->name());
    // Only a change from elsewhere is written back, so typing keeps the
    // cursor where it is.
    if (name_->text() != name)
        name_->setText(name);
    // Without the blocker, setChecked would emit toggled and write the shown value straight back
    // into the row.
    const QSignalBlocker block(combiner_);
    combiner_->setChecked(group_->bindOperations());
}

// --- MemberPickerSection

MemberPickerSection::MemberPickerSection(QWidget* parent) : QWidget(parent)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);

    // The note starts visible alongside the picker row; showOptions decides which of the two stays
    // shown.
    noConnections_ = plainLabel(QString::fromLatin1(GroupView::kNoConnections), this);
    noConnections_->setObjectName(QStringLiteral("noConnections"));
    // Drawn in the placeholder colour so it reads as a note rather than a field label.
    noConnections_->setForegroundRole(QPalette::PlaceholderText);
    rows->addWidget(noConnections_);

    pickerRow_ = new QWidget(this);
    auto* pickerLayout = new QHBoxLayout(pickerRow_);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* pickerLabel = plainLabel(QStringLiteral("Connection:"), pickerRow_);
    picker_ = new QComboBox(pickerRow_);
    picker_->setObjectName(QStringLiteral("connectionPicker"));
    // The combo widens to fit its entries instead of keeping a fixed width.
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker_->setAccessibleName(QStringLiteral("Connection:"));
    picker_->setAccessibleDescription(QStringLiteral("Choose a Connection to add to this Group"));
    pickerLabel->setBuddy(picker_);
    add_ = symbolButton(plusIcon(*this), QStringLiteral("Add Connection to Group button"),
                        QStringLiteral("Select to add chosen Connection to this Group"), pickerRow_);
    add_->setObjectName(QStringLiteral("addConnection"));
    pickerLayout->addWidget(pickerLabel);
    pickerLayout->addWidget(picker_);
    pickerLayout->addStretch(1);
    pickerLayout->addWidget(add_);
    rows->addWidget(pickerRow_);
}

void MemberPickerSection::showOptions(const std::vector<std::shared_ptr<DBModelConnection>>& options, int current,
                                      bool anyConnection)
{
    // Exactly one of the note and the picker row is visible after each call.
    noConnections_->setVisible(!anyConnection);
    pickerRow_->setVisible(anyConnection);

    // Blocking keeps the clear and refill from emitting index-change signals to listeners, which
    // would otherwise look like a choice.
    const QSignalBlocker block(picker_);
    picker_->clear();
    for (const auto& row : options) {
        // A null option becomes the "None" entry, at the same index as in options, so current
        // indexes the vector directly.
        if (row)
            addNameEntry(picker_, QString::fromStdString(row->name()));
        else
            picker_->addItem(QString::fromLatin1(GroupView::kNone));
    }
    // current of -1 leaves nothing chosen.
    picker_->setCurrentIndex(current);
    picker_->setToolTip(nameEntryTip(picker_, QString()));
}

// --- MemberListSection

MemberListSection::MemberListSection(QWidget* parent) : QWidget(parent)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);

    auto* heading = new QHBoxLayout;
    heading->addWidget(plainLabel(QStringLiteral("Connections"), this));
    heading->addStretch(1);
    delete_ = symbolButton(trashIcon(*this), QStringLiteral("Delete Connection from Group button"),
                           QStringLiteral("Select to delete chosen Connection from this Group"), this);
    delete_->setObjectName(QStringLiteral("deleteConnection"));
    heading->addWidget(delete_);
    rows->addLayout(heading);

    members_ = new QListWidget(this);
    members_->setObjectName(QStringLiteral("members"));
    // At most one member can be selected at a time.
    members_->setSelectionMode(QAbstractItemView::SingleSelection);
    members_->setAccessibleName(QStringLiteral("Connections"));
    // The list takes the height the window leaves.
    rows->addWidget(members_, 1);
}

void MemberListSection::showMembers(const std::vector<std::shared_ptr<DBModelGroupConnection>>& members)
{
    // Blocking keeps the clear and refill from emitting selection signals.
    const QSignalBlocker block(members_);
    members_->clear();
    for (const auto& member : members) {
        // Each member is dereferenced, so it must be non-null; its connection may be null, in
        // which case the plain placeholder item is added.
        const auto connection = member->Connection();
        members_->addItem(connection ? nameListItem(QString::fromStdString(connection->name()), members_)
                                     : new QListWidgetItem(QString::fromLatin1(GroupView::kNoConnection)));
    }
}
