#include "platform/AsciiText.h"

#include <cstring>

namespace platform {

std::vector<std::string> SplitFields(const std::string& text, const char* separators)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : text) {
        if (c != '\0' && std::strchr(separators, c)) {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace platform
