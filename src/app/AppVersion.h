#pragma once

#include <string>

// Where the running program's version comes from. The build fixes it; tests
// replace the provider to act as another version.
class AppVersionProvider {
public:
    virtual ~AppVersionProvider() = default;
    // The short version text ("1.0.0"); empty when unknown.
    virtual std::string version() const = 0;
};

// The version this binary was built as (the CMake project version).
class BuildVersionProvider final : public AppVersionProvider {
public:
    std::string version() const override;
};

// A version given as text, for tests and tools.
class FixedVersionProvider final : public AppVersionProvider {
public:
    explicit FixedVersionProvider(std::string v) : v_(std::move(v)) {}
    std::string version() const override { return v_; }

private:
    std::string v_;
};

// The provider's version, or "Unknown" when it has none.
std::string runningShortVersion(const AppVersionProvider& provider);
