#include "console/datafiles/StrictJson.h"

#include <algorithm>
#include <set>
#include <vector>

namespace Tarvello::console {

std::size_t lineAt(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

std::size_t keyOffset(const std::string& text, const std::string& key, std::size_t from) {
    return text.find(nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), from);
}

std::string lineOfKey(const std::string& text, const std::string& key, std::size_t from) {
    const std::size_t at = keyOffset(text, key, from);
    return at == std::string::npos ? std::string() : " (baris " + std::to_string(lineAt(text, at)) + ")";
}

StrictJsonRead parseStrictJson(const std::string& text) {
    using nlohmann::json;
    StrictJsonRead read;
    // The keys of every object still open, innermost last.
    std::vector<std::set<std::string>> open;
    std::string duplicate;
    const json::parser_callback_t watch = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start: open.emplace_back(); break;
        case json::parse_event_t::object_end:
            if (!open.empty()) open.pop_back();
            break;
        case json::parse_event_t::key:
            if (!open.empty() && parsed.is_string() && !open.back().insert(parsed.get<std::string>()).second &&
                duplicate.empty()) {
                duplicate = parsed.get<std::string>();
            }
            break;
        default: break;
        }
        return true;
    };
    try {
        read.document = json::parse(text, watch);
    } catch (const json::parse_error& e) {
        read.error = "JSON tidak valid pada baris " + std::to_string(lineAt(text, e.byte > 0 ? e.byte - 1 : 0)) +
                     ": " + e.what();
        return read;
    } catch (const json::out_of_range& e) {
        // The message quotes the number: "... number overflow parsing '1e309'".
        const std::string what = e.what();
        const std::size_t first = what.find('\''), close = what.rfind('\'');
        const std::string number = first != std::string::npos && close > first ? what.substr(first + 1, close - first - 1) : "";
        read.error = "angka di luar jangkauan double: " + number;
        const std::size_t at = number.empty() ? std::string::npos : text.find(number);
        if (at != std::string::npos) read.error += " (baris " + std::to_string(lineAt(text, at)) + ")";
        return read;
    } catch (const json::exception& e) {
        read.error = std::string("JSON tidak valid: ") + e.what();
        return read;
    }
    if (!duplicate.empty()) {
        // The second place it is written is the one to mend.
        const std::size_t first = keyOffset(text, duplicate);
        read.error = "kunci ganda \"" + duplicate + "\"" +
                     lineOfKey(text, duplicate, first == std::string::npos ? 0 : first + 1) +
                     "; setiap kunci hanya boleh ditulis sekali";
        return read;
    }
    read.ok = true;
    return read;
}

StrictJsonRead parseStrictJsonObject(const std::string& text) {
    StrictJsonRead read = parseStrictJson(text);
    if (read.ok && !read.document.is_object()) {
        read.ok = false;
        read.error = "isinya harus berupa objek JSON {...} (baris 1)";
    }
    return read;
}

} // namespace Tarvello::console
