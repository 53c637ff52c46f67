#include "tests/support/EngineSupport.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

namespace Tarvello::test {

namespace {

// One SQL literal: a quoted text ('' for a quote), a number, or NULL.
struct Literal {
    std::string text;
    bool isNull = false;
};

class SqlReader {
public:
    explicit SqlReader(const std::string& text, std::size_t at) : text_(text), at_(at) {}

    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    bool take(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    std::string word() {
        skipSpace();
        const std::size_t start = at_;
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_' ||
                                      text_[at_] == '.' || text_[at_] == '-')) {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }
    Literal literal() {
        skipSpace();
        Literal value;
        if (at_ < text_.size() && text_[at_] == '\'') {
            for (++at_; at_ < text_.size(); ++at_) {
                if (text_[at_] == '\'') {
                    if (at_ + 1 < text_.size() && text_[at_ + 1] == '\'') {
                        value.text += '\'';
                        ++at_;
                        continue;
                    }
                    ++at_;
                    break;
                }
                value.text += text_[at_];
            }
            return value;
        }
        value.text = word();
        value.isNull = value.text == "NULL";
        return value;
    }

private:
    const std::string& text_;
    std::size_t at_;
};

double number(const Literal& value) { return value.isNull ? 0.0 : std::strtod(value.text.c_str(), nullptr); }

} // namespace

std::vector<FeedIngredient> demoFeeds() {
    const std::string sql = readFile(sourcePath("data/demo.sql"));
    const std::string head = "INSERT INTO feeds (";
    std::vector<FeedIngredient> feeds;
    const std::size_t start = sql.find(head);
    if (start == std::string::npos) {
        ADD_FAILURE() << "data/demo.sql has no feeds";
        return feeds;
    }
    SqlReader reader(sql, start + head.size());
    std::vector<std::string> columns;
    do {
        columns.push_back(reader.word());
    } while (reader.take(','));
    if (!reader.take(')') || reader.word() != "VALUES") {
        ADD_FAILURE() << "data/demo.sql: unexpected feeds insert";
        return feeds;
    }
    do {
        if (!reader.take('(')) break;
        std::map<std::string, Literal> row;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) reader.take(',');
            row[columns[c]] = reader.literal();
        }
        reader.take(')');
        FeedIngredient& feed = feeds.emplace_back();
        feed.id = row["id"].text;
        feed.name = row["name"].text;
        feed.category = feedCategoryFromCode(row["category"].text);
        feed.dryMatterPct = number(row["dry_matter_pct"]);
        feed.crudeProteinPct = number(row["crude_protein_pct"]);
        feed.tdnPct = number(row["tdn_pct"]);
        feed.crudeFiberPct = number(row["crude_fiber_pct"]);
        feed.etherExtractPct = number(row["ether_extract_pct"]);
        feed.calciumPct = number(row["calcium_pct"]);
        feed.phosphorusPct = number(row["phosphorus_pct"]);
        feed.pricePerKg = number(row["price_per_kg"]);
        feed.ndfPct = number(row["ndf_pct"]);
        feed.adfPct = number(row["adf_pct"]);
        feed.nemMcalKg = number(row["nem_mcal_kg"]);
        feed.negMcalKg = number(row["neg_mcal_kg"]);
        feed.ashPct = number(row["ash_pct"]);
        feed.citation = row["citation"].text;
    } while (reader.take(','));
    std::stable_sort(feeds.begin(), feeds.end(),
                     [](const FeedIngredient& a, const FeedIngredient& b) { return a.name < b.name; });
    return feeds;
}

FeedIngredient randomFeed(std::mt19937& rng, int index) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    FeedIngredient f;
    f.id = "f" + std::to_string(index);
    f.name = "Pakan acak " + std::to_string(index);
    f.category = static_cast<FeedCategory>(rng() % 4);
    f.dryMatterPct = 12.0 + 87.0 * u(rng);
    f.crudeProteinPct = 45.0 * u(rng) * u(rng);
    f.tdnPct = 40.0 + 50.0 * u(rng);
    f.crudeFiberPct = 40.0 * u(rng);
    f.etherExtractPct = 12.0 * u(rng);
    f.calciumPct = u(rng) < 0.15 ? 10.0 + 30.0 * u(rng) : 1.5 * u(rng);
    f.phosphorusPct = u(rng) < 0.15 ? 5.0 + 15.0 * u(rng) : 0.05 + 1.2 * u(rng);
    f.ndfPct = 80.0 * u(rng);
    f.adfPct = f.ndfPct * u(rng);
    f.nemMcalKg = 0.7 + 1.5 * u(rng);
    f.negMcalKg = f.nemMcalKg * 0.6;
    f.ashPct = 20.0 * u(rng);
    f.pricePerKg = 100.0 + 9000.0 * u(rng);
    return f;
}

std::vector<double> dmShares(const FormulationResult& result, const std::vector<FeedIngredient>& feeds) {
    std::vector<double> shares(feeds.size(), 0.0);
    for (const FormulatedFeed& f : result.feeds) {
        for (std::size_t j = 0; j < feeds.size(); ++j) {
            if (feeds[j].id == f.id) shares[j] = f.dmPct / 100.0;
        }
    }
    return shares;
}

BasisCoordinates basisCoordinates(const FormulationRequest& request, const FormulationResult& result) {
    const std::vector<FeedIngredient>& feeds = request.feeds;
    const bool dmBasis = request.basis == FormulationBasis::DryMatter;
    const std::vector<double> dm = dmShares(result, feeds);
    BasisCoordinates out;
    out.x.resize(feeds.size());
    out.w.resize(feeds.size());
    out.c.resize(feeds.size());
    double asFedTotal = 0.0;
    for (std::size_t j = 0; j < feeds.size(); ++j) asFedTotal += dm[j] * 100.0 / feeds[j].dryMatterPct;
    for (std::size_t j = 0; j < feeds.size(); ++j) {
        const double f = feeds[j].dryMatterPct / 100.0;
        out.w[j] = dmBasis ? 1.0 : f;
        out.x[j] = dmBasis ? dm[j] : dm[j] / f / asFedTotal;
        out.c[j] = out.w[j] / f * feeds[j].pricePerKg;
    }
    return out;
}

NutrientStandard neutralStandard() {
    constexpr double BIG = 1e9;
    NutrientStandard s;
    s.name = "netral";
    s.maxCrudeFiberPct = BIG;
    s.maxCaPRatio = BIG;
    return s;
}

reference::Problem referenceProblem(const std::vector<FeedIngredient>& feeds, const NutrientStandard& s,
                                    std::optional<double> minDryMatter) {
    reference::Problem p;
    p.columns = static_cast<int>(feeds.size());
    auto row = [&](auto coefficient, reference::Sense sense, long double rhs) {
        std::vector<long double> r;
        for (const FeedIngredient& f : feeds) r.push_back(coefficient(f));
        p.rows.push_back(r);
        p.senses.push_back(sense);
        p.rhs.push_back(rhs);
    };
    using S = reference::Sense;
    for (const FeedIngredient& f : feeds) {
        p.cost.push_back(static_cast<long double>(f.pricePerKg) * 100 / f.dryMatterPct);
    }
    row([](const FeedIngredient&) { return 1.0L; }, S::Equal, 1);
    row([](const FeedIngredient& f) { return (long double)f.crudeProteinPct; }, S::GreaterEqual, s.minCrudeProteinPct);
    row([](const FeedIngredient& f) { return (long double)f.tdnPct; }, S::GreaterEqual, s.minTdnPct);
    row([](const FeedIngredient& f) { return (long double)f.crudeFiberPct; }, S::LessEqual, s.maxCrudeFiberPct);
    row([](const FeedIngredient& f) { return (long double)f.calciumPct; }, S::GreaterEqual, s.minCalciumPct);
    row([](const FeedIngredient& f) { return (long double)f.phosphorusPct; }, S::GreaterEqual, s.minPhosphorusPct);
    row([&](const FeedIngredient& f) { return (long double)f.calciumPct - (long double)s.minCaPRatio * f.phosphorusPct; },
        S::GreaterEqual, 0);
    row([&](const FeedIngredient& f) { return (long double)f.calciumPct - (long double)s.maxCaPRatio * f.phosphorusPct; },
        S::LessEqual, 0);
    if (minDryMatter) {
        row([](const FeedIngredient& f) { return 100.0L / f.dryMatterPct; }, S::LessEqual, 100.0L / *minDryMatter);
    }
    return p;
}

} // namespace Tarvello::test
