#include "app/AppVersion.h"

#include "app/BuildConfig.h"

std::string BuildVersionProvider::version() const
{
    return QUORVANE_VERSION;
}
