#pragma once

// Errors of opening, fetching and saving, and the result wrappers that carry
// them. Nothing in the store throws to its callers.

#include <string>
#include <utility>
#include <variant>

namespace qvstore {

enum class StoreErrorKind {
    Corrupt,            // damaged file
    NotAStore,          // a database, but not a settings store
    UnsupportedVersion, // a store of a version this program cannot open
    Busy,               // another process holds the file locked
    IO,                 // the file or its folder cannot be read or written
    DiskFull,           // no room left on the disk that holds the file
    Constraint,         // a save broke a rule of the schema (e.g. a repeated identity)
    InvalidRequest,     // a fetch named an unknown field or a value of the wrong type
};

std::string_view errorKindName(StoreErrorKind k);

struct StoreError {
    StoreErrorKind kind = StoreErrorKind::IO;
    std::string message;
};

// Success, or an error with a readable message.
class Status {
public:
    Status() = default;
    Status(StoreError e) : error_(std::move(e)), ok_(false) { } // NOLINT: implicit on purpose
    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const StoreError& error() const { return error_; }
    const std::string& message() const { return error_.message; }

private:
    StoreError error_;
    bool ok_ = true;
};

template <class T>
class Result {
public:
    Result(T value) : v_(std::move(value)) { }  // NOLINT: implicit on purpose
    Result(StoreError e) : v_(std::move(e)) { } // NOLINT: implicit on purpose
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T* operator->() { return &value(); }
    T& operator*() { return value(); }
    const StoreError& error() const { return std::get<1>(v_); }

private:
    std::variant<T, StoreError> v_;
};

} // namespace qvstore
