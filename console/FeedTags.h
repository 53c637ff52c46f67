#pragma once
// Tags of the catalogue's feeds, kept in our own data since the host owns
// the feeds table: data/feed-tags.json, built into the program. Layout:
//   { "<feed id>": { "tags": ["roughage", ...], "source": "..." }, ... }
// "source" and "note" are read and ignored; a key written twice is refused.
// A tag names a group a limits file can bound ("tags": {"roughage": ...}).

#include "engines/RationVocabulary.h"

#include <string>

namespace Tarvello::console {

struct FeedTagsRead {
    bool ok = false;
    std::string error;
    FeedTags tags;
};

FeedTagsRead parseFeedTags(const std::string& text);

// The tags built into the program from data/feed-tags.json.
const FeedTagsRead& shippedFeedTags();

} // namespace Tarvello::console
