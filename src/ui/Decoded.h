#pragma once

// The result of reading a value back from its coded (JSON) form: the value,
// or why the data could not be read. Nothing is thrown.

#include <QString>

#include <optional>
#include <utility>

enum class DecodingErrorKind {
    // A key or element is missing.
    KeyNotFound,
    // An element has the wrong type (text for a number, ...).
    TypeMismatch,
    // The element has the right type but a value the type cannot hold.
    DataCorrupted,
};

struct DecodingError {
    DecodingErrorKind kind;
    QString description;
};

template <class T>
class Decoded {
public:
    Decoded(T value) : value_(std::move(value)) { }
    Decoded(DecodingError error) : error_(std::move(error)) { }

    explicit operator bool() const { return value_.has_value(); }
    const T& value() const { return *value_; }
    const T* operator->() const { return &*value_; }
    // Meaningful only when decoding failed.
    const DecodingError& error() const { return error_; }

private:
    std::optional<T> value_;
    DecodingError error_{DecodingErrorKind::DataCorrupted, {}};
};
