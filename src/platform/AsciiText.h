#pragma once
// Small text helpers on byte strings, without Qt, so the pass-through layer
// can use them as well as the registry view and the library loader.
#include <string>
#include <vector>

namespace platform {

// The fields between any of the separator characters; empty fields are
// dropped ("\\a\\\\b\\" by '\\' gives "a", "b").
std::vector<std::string> SplitFields(const std::string& text, const char* separators);

// A-Z to a-z; every other byte stays.
std::string AsciiLower(std::string text);

} // namespace platform
