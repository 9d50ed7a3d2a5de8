#include "ui/panels/PanelKeys.h"

#include "control/DMRoot.h"
#include "link/MessageEnvelope.h"

bool sendPanelKey(DMRoot& dataModel, const std::optional<qvstore::Uuid>& selection,
                  enumRequestMessageType request)
{
    if (!selection)
        return false;
    // The position is found under the registry lock and used after it is
    // released: entries are never removed from the list while the program
    // runs.
    const std::optional<std::size_t> index = dataModel.indexOf(*selection);
    if (!index)
        return false;
    const std::shared_ptr<Connection> connection = dataModel.connectionAt(*index);
    if (!connection || connection->state.State() != enumStateModelStates::Connected)
        return false;
    connection->QueueRequest(enumRequestPriority::Urgent, request);
    if (request == enumRequestMessageType::CAT)
        connection->CatKeyCounter.Increment();
    return true;
}
