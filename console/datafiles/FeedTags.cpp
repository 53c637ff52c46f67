#include "console/datafiles/FeedTags.h"

#include "console/datafiles/FeedTagsData.h"
#include "console/datafiles/StrictJson.h"

namespace Tarvello::console {

namespace {

FeedTagsRead failed(std::string message) { return failedRead<FeedTagsRead>(std::move(message)); }

} // namespace

FeedTagsRead parseFeedTags(const std::string& text) {
    const StrictJsonRead parsed = parseStrictJsonObject(text);
    if (!parsed.ok) return failed(parsed.error);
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
            } else if (key == "loading") {
                const std::string where = "\"" + id + ".loading\"";
                const std::string line = lineOfKey(text, key, text.find("\"" + id + "\""));
                if (!value.is_object()) return failed(where + " harus berupa objek" + line);
                std::string source;
                for (const auto& [field, item] : value.items()) {
                    if (field == "class") {
                        LoadingClass loadingClass = LoadingClass::DryConcentrate;
                        if (!item.is_string() || !MixerSheet::classFromKey(item.get<std::string>(), loadingClass)) {
                            return failed(where + ": kelas muat tidak dikenal " + item.dump() + line +
                                          "; yang dikenal: long_forage, dry_concentrate, wet_byproduct, mineral, liquid");
                        }
                        read.loading[id] = loadingClass;
                    } else if (field == "source") {
                        if (!item.is_string()) return failed(where + ".source harus berupa teks" + line);
                        source = item.get<std::string>();
                    } else if (field != "note") {
                        return failed("Kunci tidak dikenal \"" + field + "\" di " + where + line +
                                      "; yang dikenal: class, source, note");
                    }
                }
                if (!read.loading.count(id)) return failed(where + " tanpa \"class\"" + line);
                if (source.empty()) return failed(where + " tanpa \"source\" (sumber atau alasan)" + line);
            } else if (key != "source" && key != "note") {
                return failed("Kunci tidak dikenal \"" + key + "\" di \"" + id + "\"" + lineOfKey(text, key) +
                              "; yang dikenal: tags, loading, source, note");
            }
        }
    }
    read.ok = true;
    return read;
}

FeedTagsRead loadFeedTags(const std::string& path) { return loadDataFile(path, "berkas tag pakan", &parseFeedTags); }

const FeedTagsRead& shippedFeedTags() {
    static const FeedTagsRead shipped = parseFeedTags(FEED_TAGS_JSON);
    return shipped;
}

} // namespace Tarvello::console
