#include "console/html/ChartLayout.h"

namespace Tarvello::console {

nlohmann::ordered_json chartLayoutBase() {
    using json = nlohmann::ordered_json;
    return json{
        {"$schema", "https://vega.github.io/schema/vega-lite/v6.json"},
        {"config",
         {{"font", "DejaVu Sans, Liberation Sans, Arial, sans-serif"},
          {"view", {{"stroke", nullptr}}},
          {"axis", {{"labelFontSize", 10}, {"titleFontSize", 11}, {"titleFontWeight", "normal"}, {"labelLimit", 220}}},
          {"legend", {{"labelFontSize", 10}, {"titleFontSize", 11}, {"labelLimit", 260}}}}},
    };
}

} // namespace Tarvello::console
