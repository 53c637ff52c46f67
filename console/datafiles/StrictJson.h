#pragma once
// JSON read strictly for the console's data files: a key written twice in
// one object is refused (the parser would keep the last silently), and so
// is a number outside the range of a double (1e309), each with a message
// naming the line.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace Tarvello::console {

struct StrictJsonRead {
    bool ok = false;
    std::string error;  // Indonesian, names the line
    nlohmann::json document;
};

StrictJsonRead parseStrictJson(const std::string& text);

// The same, for a data file: its top level must be an object.
StrictJsonRead parseStrictJsonObject(const std::string& text);

// 1-based line of a byte offset.
std::size_t lineAt(const std::string& text, std::size_t offset);

// Where "key" is first written as a JSON string at or after `from`
// (nlohmann keeps no positions); npos when it is not.
std::size_t keyOffset(const std::string& text, const std::string& key, std::size_t from = 0);

// " (baris N)" for the first place "key" is written as a JSON string, or
// after `from`; empty if it is not found.
std::string lineOfKey(const std::string& text, const std::string& key, std::size_t from = 0);

} // namespace Tarvello::console
