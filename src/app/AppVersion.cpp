/*
 * Supplies the build's version and build number from build-time constants, and gives "Unknown"
 * when a provider has no version.
 */
#include "app/AppVersion.h"

#include "app/BuildConfig.h"

std::string BuildVersionProvider::version() const
{
    return QUORVANE_VERSION;
}

std::string BuildVersionProvider::build() const
{
    return QUORVANE_BUILD_NUMBER;
}

std::string runningShortVersion(const AppVersionProvider& provider)
{
    std::string v = provider.version();
    return v.empty() ? std::string("Unknown") : v;
}
