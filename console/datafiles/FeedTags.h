#pragma once
// Tags and loading classes of the catalogue's feeds, kept in our own data
// since the host owns the feeds table: data/feed-tags.json, built into the
// program. Layout:
//   { "<feed id>": { "tags": ["roughage", ...],
//                    "loading": { "class": "long_forage", "source": "..." },
//                    "source": "..." }, ... }
// "source" and "note" are read and ignored, except that a loading class
// must name its source; a key written twice is refused.
// A tag names a group a limits file can bound ("tags": {"roughage": ...}).
// A loading class places the feed in a mixer load (MixerSheet.h):
// long_forage, dry_concentrate, wet_byproduct, mineral, liquid.

#include "console/datafiles/DataFile.h"
#include "engines/planning/MixerSheet.h"
#include "engines/feed/RationVocabulary.h"

#include <map>
#include <string>

namespace Tarvello::console {

struct FeedTagsRead : DataFileRead {
    FeedTags tags;
    std::map<std::string, LoadingClass> loading;
};

FeedTagsRead parseFeedTags(const std::string& text);

// The file at `path`, read as every data file is (DataFile.h) and parsed;
// the error names the file.
FeedTagsRead loadFeedTags(const std::string& path);

// The tags built into the program from data/feed-tags.json.
const FeedTagsRead& shippedFeedTags();

} // namespace Tarvello::console
