/*
 * Maps a request priority to its text name: Urgent, otherwise Routine.
 */
#include "link/MessageEnvelope.h"

std::string_view caseName(enumRequestPriority value)
{
    return value == enumRequestPriority::Urgent ? "Urgent" : "Routine";
}
