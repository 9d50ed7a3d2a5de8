// PLACEHOLDER: members of Connection whose real definitions live in other
// files still being written (reply processors, panel derivation, poll
// scheduler, Modbus power control). Each one is removed here as soon as its
// real file lands; a "multiple definition" link error means: delete the
// matching function below.
#include "link/Connection.h"

