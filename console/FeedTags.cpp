#include "console/FeedTags.h"

#include "console/FeedTagsData.h"
#include "console/StrictJson.h"

namespace Tarvello::console {

namespace {

FeedTagsRead failed(std::string message) {
    FeedTagsRead read;
    read.error = std::move(message);
    return read;
}

} // namespace

FeedTagsRead parseFeedTags(const std::string& text) {
    const StrictJsonRead parsed = parseStrictJson(text);
    if (!parsed.ok) return failed(parsed.error);
    if (!parsed.document.is_object()) return failed("data tag harus berupa objek JSON");
    FeedTagsRead read;
    for (const auto& [id, entry] : parsed.document.items()) {
        if (!entry.is_object()) return failed("\"" + id + "\" harus berupa objek" + lineOfKey(text, id));
        for (const auto& [key, value] : entry.items()) {
            if (key == "tags") {
                if (!value.is_array()) return failed("\"" + id + ".tags\" harus berupa daftar" + lineOfKey(text, id));
                for (const auto& tag : value) {
                    if (!tag.is_string() || tag.get<std::string>().empty()) {
                        return failed("\"" + id + ".tags\" hanya memuat teks" + lineOfKey(text, id));
                    }
                    read.tags[id].push_back(tag.get<std::string>());
                }
            } else if (key != "source" && key != "note") {
                return failed("Kunci tidak dikenal \"" + key + "\" di \"" + id + "\"" + lineOfKey(text, key) +
                              "; yang dikenal: tags, source, note");
            }
        }
    }
    read.ok = true;
    return read;
}

const FeedTagsRead& shippedFeedTags() {
    static const FeedTagsRead shipped = parseFeedTags(FEED_TAGS_JSON);
    return shipped;
}

} // namespace Tarvello::console
