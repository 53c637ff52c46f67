#pragma once
// One feeding of a pen or paddock, a row of `feed_delivery_logs`. The
// database layer stores the figures as given; it derives none of them.

#include <cstdint>
#include <string>

namespace Tarvello {

struct FeedDeliveryLog {
    std::string id;                 // made by the caller; a save replaces the row with this id
    int64_t dateMs = 0;             // time of the feeding, epoch milliseconds
    std::string penOrPaddock;
    std::string formulaName;
    int32_t cattleCount = 50;       // head in the pen
    double feedGivenAsFedKg = 0.0;
    double refusalAsFedKg = 0.0;    // left in the bunk
    double consumedAsFedKg = 0.0;
    double dmiPerHeadKg = 0.0;      // dry matter intake per head
    std::string operatorName;       // NULL loads as empty
    std::string notes;              // NULL loads as empty
};

} // namespace Tarvello
