#pragma once

// Text helpers shared by the codecs, the display screens and the panels.
// Texts are UTF-8; lengths and positions count user-perceived characters
// (a base scalar with its combining marks, joiners and variation selectors,
// and CR LF as one), not bytes. Bytes that are not valid UTF-8 count as one
// character each and belong to no set.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

using ScalarSet = std::function<bool(char32_t)>;

// Unicode white space, without and with the line and paragraph breaks.
bool IsWhitespace(char32_t scalar);
bool IsWhitespaceOrNewline(char32_t scalar);

// The text without its leading characters whose scalars all belong to the
// set. A text made only of such characters comes back unchanged.
std::string TrimLeading(std::string_view text, const ScalarSet& set);
std::string TrimLeading(std::string_view text, std::u32string_view members);
// Trim white space and line breaks.
std::string TrimLeadingWhitespace(std::string_view text);

// The text without the scalars of the set at either end. Unlike the leading
// trim this works scalar by scalar (a combining mark after a trimmed blank
// stays), and a text made only of members comes back empty: it is the trim
// applied to numbers read from the amplifier, where " \r\n" means nothing.
std::string Trim(std::string_view text, const ScalarSet& set);
// Trim white space and line breaks at both ends.
std::string TrimWhitespace(std::string_view text);

// The text centred in width characters with the pad repeated; the extra pad
// of an odd difference goes to the left. A text at least width long comes
// back unchanged.
std::string CentrePad(std::string_view text, std::string_view pad, std::size_t width);

// Only the characters '0'..'9', in order.
std::string DigitsOnly(std::string_view text);

// Number of user-perceived characters.
std::size_t CharacterCount(std::string_view text);
