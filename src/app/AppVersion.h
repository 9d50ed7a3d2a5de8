#pragma once

#include <string>

// Where the running program's version comes from. The build fixes it; tests
// replace the provider to act as another version.
class AppVersionProvider {
public:
    virtual ~AppVersionProvider() = default;
    virtual std::string version() const = 0;
};

// The version this binary was built as.
class BuildVersionProvider final : public AppVersionProvider {
public:
    std::string version() const override;
};
