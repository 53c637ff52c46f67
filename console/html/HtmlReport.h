#pragma once
// One self-contained HTML report: a header, then sections of notes, charts
// and tables. Every script and style is inline and nothing is fetched; the
// page forbids any fetch by its content security policy. Charts are
// Vega-Lite chart layouts with their data as inline values, drawn by the
// chart library the caller hands in (ChartLibrary.h), as SVG.
//
// Escaping, which this unit owns: every text in the header, the notes and
// the tables is escaped for HTML; every chart layout goes into the page as
// JSON with <, >, &, U+2028 and U+2029 written as \uXXXX, so no text can end
// its script element. Callers put names (feeds, pens, limit sources) only
// into data values, never into a chart layout's expressions.
//
// The page sets data-charts on <html> to "ok" once every chart is drawn, or
// to "error" (with the error on the console), for whoever waits on it.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tarvello::console {

struct ChartScript;

struct HtmlChart {
    // Unique in the report; the chart's element is "chart-<id>".
    std::string id;
    std::string caption;
    nlohmann::ordered_json layout;
};

struct HtmlTable {
    std::vector<std::string> head;
    std::vector<std::vector<std::string>> rows;
    // Columns aligned right (numbers), by index.
    std::vector<std::size_t> numeric;
};

struct HtmlSection {
    std::string id;
    std::string title;
    std::vector<std::string> notes;
    std::vector<HtmlChart> charts;
    std::vector<HtmlTable> tables;
};

struct HtmlDocument {
    std::string title;
    // Label and value, in order: database, standard, basis, ...
    std::vector<std::pair<std::string, std::string>> header;
    std::vector<HtmlSection> sections;
};

std::string renderHtml(const HtmlDocument& document, const std::vector<ChartScript>& library);

// Text as HTML text: markup characters escaped, controls written as
// "\xNN" and bytes that are not UTF-8 as U+FFFD, as in the CSV.
std::string escapeHtml(std::string_view text);

// The name that writes a report to standard output instead of a file.
inline constexpr const char* STANDARD_OUTPUT = "-";

// The report's file, claimed before any work is done: a temporary file in
// the target's folder, renamed over the target by commit() so that no one
// ever sees half a report, and removed if the run ends without it, also by
// SIGINT, SIGTERM or SIGHUP. An existing target must be a regular file: a
// device, FIFO, folder or symbolic link is refused, never replaced. "-"
// writes to standard output. `what` names the file in messages
// ("laporan HTML", "berkas CSV").
class ReportFile {
public:
    explicit ReportFile(std::string path, std::string what = "laporan HTML");
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // False, with an Indonesian message naming the path, when the folder
    // cannot take the file or the path is a folder.
    bool claim(std::string& error);
    // Writes, flushes and renames; false with a message on any failure.
    bool commit(const std::string& text, std::string& error);

private:
    std::string path_;
    std::string what_;
    std::string temporary_;
    int fd_ = -1;
};

// Claims `file` before a run does any work: false, with an Indonesian
// message, when the path cannot take the file or names one of the run's
// `inputs` (it would be renamed over it).
bool claimOutputFile(ReportFile& file, const std::string& path, const std::vector<std::string>& inputs,
                     std::string& error);

// Claims `file` and reads the chart library, before a run does any work:
// false, with an Indonesian message, when the path cannot take the report,
// names one of the run's `inputs` (it would be renamed over it), or the
// library is missing.
bool prepareReport(ReportFile& file, const std::string& path, const std::vector<std::string>& inputs,
                   std::vector<ChartScript>& library, std::string& error);

// The header's date ("2026-01-31 08:00 UTC") and program version with the
// chart library's versions.
std::string reportDate();
std::string reportVersions(const std::vector<ChartScript>& library);

// JSON for a <script> element: invalid UTF-8 replaced, and <, >, &, U+2028,
// U+2029 as \uXXXX.
std::string scriptJson(const nlohmann::ordered_json& value);

} // namespace Tarvello::console
