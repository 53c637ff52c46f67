#pragma once
// Prices the console's runs assume when the user names none.

namespace Tarvello {

// Live-weight selling price, rupiah per kg: the operating-cost
// demonstration's scenario (MODUL 5, with 28,500 feed cost per head and day
// and 1.3 kg gain), and the herd plan's default for --price. A figure of
// the demonstration, not a market quote.
inline constexpr double SELLING_PRICE_PER_KG = 53000.0;

} // namespace Tarvello
