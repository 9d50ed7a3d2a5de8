#pragma once

#include <string>

// Where the running program's version comes from. The build fixes it; tests
// replace the provider to act as another version.
class AppVersionProvider {
public:
    virtual ~AppVersionProvider() = default;
    // The short version text ("1.0.0"); empty when unknown.
    virtual std::string version() const = 0;
    // The build number ("34"); empty when unknown.
    virtual std::string build() const { return {}; }
};

// The version this binary was built as (the CMake project version) and
// the build number the build was given (empty unless set).
class BuildVersionProvider final : public AppVersionProvider {
public:
    std::string version() const override;
    std::string build() const override;
};

// A version (and build) given as text, for tests and tools.
class FixedVersionProvider final : public AppVersionProvider {
public:
    explicit FixedVersionProvider(std::string v, std::string build = {})
        : v_(std::move(v)),
          build_(std::move(build)) { }
    std::string version() const override { return v_; }
    std::string build() const override { return build_; }

private:
    std::string v_;
    std::string build_;
};

// The provider's version, or "Unknown" when it has none.
std::string runningShortVersion(const AppVersionProvider& provider);
