/*
 * Keeps an LED's colour in step with one connection's live state. The constructor and
 * setConnectionID both end in rewatch, which moves the one state-model subscription whenever the
 * live object found for the ID changes, then refreshes. refresh recomputes the colour through the
 * colour rule or the registry, and signals only a change of state.
 */
#include "ui/widgets/StateLamp.h"

#include "control/DMRoot.h"

StateLamp::StateLamp(DMRoot& dataModel, std::optional<qvstore::Uuid> connectionID, QWidget* parent)
    : LED(Colour::clear(), parent),
      dataModel_(dataModel),
      connectionID_(connectionID)
{
    setObjectName(QStringLiteral("stateLamp"));
    // A new live object may be the one this lamp names.
    connect(&dataModel_, &DMRoot::connectionsChanged, this, &StateLamp::rewatch);
    rewatch();
}

void StateLamp::setConnectionID(std::optional<qvstore::Uuid> connectionID)
{
    if (connectionID == connectionID_)
        return;
    connectionID_ = connectionID;
    rewatch();
}

void StateLamp::setColourRule(ColourRule rule)
{
    rule_ = std::move(rule);
    refresh();
}

void StateLamp::rewatch()
{
    // connectionFor takes the registry lock itself; the object it returns
    // stays registered for the rest of the run.
    const std::shared_ptr<Connection> live = connectionID_ ? dataModel_.connectionFor(*connectionID_) : nullptr;
    // watched_ is only compared, never dereferenced; a repeated connectionsChanged that finds the
    // same object keeps the existing subscription instead of adding a second one.
    if (live.get() != watched_) {
        // Dropping the old subscription first means a lamp moved to another connection no longer
        // refreshes on the previous object's changes.
        stateWatch_.reset();
        watched_ = live.get();
        if (live)
            stateWatch_.connect(&live->state, &StateModel::StateChanged, this, &StateLamp::refresh);
    }
    refresh();
}

void StateLamp::refresh()
{
    const enumStateModelStates now =
        connectionID_ ? dataModel_.stateOf(*connectionID_) : enumStateModelStates::InterfaceClosed;
    if (rule_)
        setColour(rule_(dataModel_, connectionID_));
    else
        setColour(connectionID_ ? dataModel_.StateColour(*connectionID_) : Colour::clear());
    // state_ starts as InterfaceClosed, so a first refresh that also finds InterfaceClosed emits
    // nothing.
    if (now != state_) {
        state_ = now;
        emit stateChanged(now);
    }
}
