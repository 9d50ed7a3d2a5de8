#pragma once

// Small text rules of the Type 1 status parser: lossy UTF-8 reading, the
// first user-perceived characters of a field, and the leading trim.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace type1text {

// The bytes as UTF-8 text; each maximal ill-formed subsequence becomes
// U+FFFD, as a standard-conforming decoder does.
std::string decodeUtf8Lossy(std::span<const uint8_t> bytes);

// Up to `count` leading user-perceived characters of valid UTF-8 text: a base
// scalar with its following combining marks, joiners and variation
// selectors, and CR LF as one.
std::vector<std::string_view> firstCharacters(std::string_view text, std::size_t count);

// The text without its leading white space and line breaks; a text made only
// of those comes back unchanged.
std::string trimLeadingWhitespace(std::string_view text);

} // namespace type1text
