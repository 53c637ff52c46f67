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

namespace {

using nlohmann::json;

// Finds the first key written twice in one object, in a SAX pass of its own:
// nlohmann 3.11's parse with a callback rescans an object's members at the
// end of each member that is itself an object, which is quadratic in the
// members (a 60,000-animal stages file took 24 s; fixed upstream in
// nlohmann/json pull request 5457).
class DuplicateKeys final : public nlohmann::json_sax<json> {
public:
    std::string duplicate;

    bool start_object(std::size_t) override {
        open_.emplace_back();
        return true;
    }
    bool end_object() override {
        open_.pop_back();
        return true;
    }
    bool key(string_t& key) override {
        if (!open_.back().insert(key).second) duplicate = key;
        return duplicate.empty();
    }
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // The keys of every object still open, innermost last.
    std::vector<std::set<std::string>> open_;
};

} // namespace

StrictJsonRead parseStrictJson(const std::string& text) {
    StrictJsonRead read;
    try {
        read.document = json::parse(text);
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
    // The text parsed whole, so the second pass sees only well-formed JSON.
    DuplicateKeys keys;
    json::sax_parse(text, &keys);
    const std::string& duplicate = keys.duplicate;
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
