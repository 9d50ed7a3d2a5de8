#include "ui/panels/PanelKeys.h"

#include "control/DMRoot.h"
#include "link/MessageEnvelope.h"

bool sendPanelKey(DMRoot& dataModel, const std::optional<qvstore::Uuid>& selection, enumRequestMessageType request)
{
    if (!selection)
        return false;
    // Found under the registry lock and used after it is released: a
    // registered Connection stays registered while the program runs.
    const std::shared_ptr<Connection> connection = dataModel.connectionFor(*selection);
    if (!connection || connection->state.State() != enumStateModelStates::Connected)
        return false;
    connection->QueueRequest(enumRequestPriority::Urgent, request);
    if (request == enumRequestMessageType::CAT)
        connection->CatKeyCounter.Increment();
    return true;
}
