#include "console/html/HtmlReport.h"

#include "console/html/ChartLibrary.h"

#include "console/app/TerminalText.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>

#include <iostream>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvello::console {

namespace {

// No fetch of any kind; inline scripts and styles only, and no eval: the
// charts run Vega's expression interpreter (ast), not generated code.
constexpr const char* CONTENT_POLICY =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:";

constexpr const char* STYLE = R"(
:root { font-family: "DejaVu Sans", "Liberation Sans", Arial, sans-serif; color: #1b1b1b; }
body { margin: 0 auto; max-width: 190mm; padding: 8mm 6mm; font-size: 10.5pt; line-height: 1.35; }
h1 { font-size: 16pt; margin: 0 0 3mm; }
h2 { font-size: 13pt; margin: 0 0 2mm; border-bottom: 1.5px solid #2c6e49; padding-bottom: 1mm; }
header table td:first-child { color: #555; padding-right: 4mm; white-space: nowrap; vertical-align: top; }
header table td { overflow-wrap: anywhere; }
section { margin-top: 8mm; }
figure { margin: 3mm 0; break-inside: avoid; }
figcaption { font-weight: bold; margin-bottom: 1mm; }
.chart, .chart .vega-embed { display: block; max-width: 100%; }
.chart svg { max-width: 100%; height: auto; }
table.data { border-collapse: collapse; margin: 2mm 0; break-inside: avoid; width: 100%; }
table.data th, table.data td { border-bottom: 1px solid #ddd; padding: 1mm 2mm; text-align: left; }
table.data th { background: #eef4f0; }
table.data td { overflow-wrap: anywhere; }
table.data td.num, table.data th.num { text-align: right; font-variant-numeric: tabular-nums; }
table.data td.num { white-space: nowrap; overflow-wrap: normal; }
p.note { margin: 1mm 0; }
@page { size: A4; margin: 12mm; }
@media print {
  body { max-width: none; padding: 0; }
  section { break-before: page; margin-top: 0; }
  header + section { break-before: auto; margin-top: 6mm; }
}
)";

// Draws every chart of the page; names stay data, the interpreter runs the
// few expressions the chart layouts hold.
constexpr const char* RUNNER = R"(
(function () {
  var root = document.documentElement;
  var layouts = document.querySelectorAll('script[type="application/json"][data-chart]');
  var drawn = [];
  layouts.forEach(function (node) {
    var target = document.getElementById(node.getAttribute('data-chart'));
    drawn.push(vegaEmbed(target, JSON.parse(node.textContent),
                         { renderer: 'svg', actions: false, ast: true }));
  });
  Promise.all(drawn).then(function () { root.setAttribute('data-charts', 'ok'); },
                          function (error) { console.error(error); root.setAttribute('data-charts', 'error'); });
})();
)";

// A script's text may not hold "</script" nor open an HTML comment. The
// pinned bundles hold neither; should one ever, "<\/" and "<\!" read in a
// string or a regular expression as "</" and "<!", the only places either
// can occur in a script.
std::string inlineScript(const std::string& code) {
    auto startsWith = [&](std::size_t at, std::string_view word) {
        if (code.size() - at < word.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k) {
            if (std::tolower(static_cast<unsigned char>(code[at + k])) != word[k]) return false;
        }
        return true;
    };
    std::string safe;
    safe.reserve(code.size() + 16);
    std::size_t from = 0;
    for (std::size_t at = code.find('<'); at != std::string::npos; at = code.find('<', at + 1)) {
        if (startsWith(at, "</script") || startsWith(at, "<!--")) {
            safe.append(code, from, at + 1 - from).push_back('\\');
            from = at + 1;
        }
    }
    safe.append(code, from, std::string::npos);
    return safe;
}

// Licence texts inside an HTML comment, which "--" may not appear in.
std::string commentText(std::string text) {
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at)) text[at + 1] = ' ';
    return text;
}

void writeTable(std::ostringstream& html, const HtmlTable& table) {
    auto isNumeric = [&](std::size_t column) {
        for (std::size_t n : table.numeric) {
            if (n == column) return true;
        }
        return false;
    };
    html << "<table class=\"data\"><thead><tr>";
    for (std::size_t c = 0; c < table.head.size(); ++c) {
        html << (isNumeric(c) ? "<th class=\"num\">" : "<th>") << escapeHtml(cutText(table.head[c])) << "</th>";
    }
    html << "</tr></thead><tbody>\n";
    for (const std::vector<std::string>& row : table.rows) {
        html << "<tr>";
        for (std::size_t c = 0; c < row.size(); ++c) {
            html << (isNumeric(c) ? "<td class=\"num\">" : "<td>") << escapeHtml(cutText(row[c])) << "</td>";
        }
        html << "</tr>\n";
    }
    html << "</tbody></table>\n";
}

// The texts of a chart's data (each "values" array's strings) cut as the
// tables' are: a chart repeats a name at every point, so one long name
// would otherwise fill the page many times over.
void cutChartTexts(nlohmann::ordered_json& node) {
    if (node.is_string()) {
        const std::string& text = node.get_ref<const std::string&>();
        if (text.size() > REPORT_TEXT_CHARACTERS) node = cutText(text);
        return;
    }
    if (!node.is_structured()) return;
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (node.is_object() && it.key() == "values" && it->is_array()) {
            for (auto& value : *it) {
                if (value.is_string()) cutChartTexts(value);
                else if (value.is_object()) {
                    for (auto& field : value) cutChartTexts(field);
                }
            }
        } else if (it->is_structured()) {
            cutChartTexts(*it);
        }
    }
}

std::string chartJson(const nlohmann::ordered_json& layout) {
    nlohmann::ordered_json cut = layout;
    cutChartTexts(cut);
    return scriptJson(cut);
}

} // namespace

std::string escapeHtml(std::string_view raw) {
    // Controls visible and broken bytes replaced first, as in the CSV.
    const std::string text = fileText(raw);
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

std::string scriptJson(const nlohmann::ordered_json& value) {
    const std::string text =
        jsonControlsEscaped(value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<') {
            escaped += "\\u003c";
        } else if (c == '>') {
            escaped += "\\u003e";
        } else if (c == '&') {
            escaped += "\\u0026";
        } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            escaped += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string renderHtml(const HtmlDocument& document, const std::vector<ChartScript>& library) {
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html lang=\"id\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<meta http-equiv=\"Content-Security-Policy\" content=\"" << CONTENT_POLICY << "\">\n"
         << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         << "<title>" << escapeHtml(document.title) << "</title>\n";
    html << "<!--\nGrafik digambar oleh pustaka berikut, disertakan utuh di berkas ini:\n";
    for (const ChartScript& script : library) {
        html << "\n== " << script.name << ' ' << script.version << " ==\n" << commentText(script.licence) << '\n';
    }
    html << "-->\n<style>" << STYLE << "</style>\n";
    for (const ChartScript& script : library) {
        html << "<script data-library=\"" << escapeHtml(script.name) << "\">" << inlineScript(script.code)
             << "\n</script>\n";
    }
    html << "</head>\n<body>\n<header>\n<h1>" << escapeHtml(document.title) << "</h1>\n<table>\n";
    for (const auto& [label, value] : document.header) {
        html << "<tr><td>" << escapeHtml(label) << "</td><td>" << escapeHtml(value) << "</td></tr>\n";
    }
    html << "</table>\n</header>\n";
    for (const HtmlSection& section : document.sections) {
        html << "<section id=\"" << escapeHtml(section.id) << "\">\n<h2>" << escapeHtml(cutText(section.title)) << "</h2>\n";
        for (const std::string& note : section.notes) html << "<p class=\"note\">" << escapeHtml(note) << "</p>\n";
        for (const HtmlChart& chart : section.charts) {
            const std::string id = "chart-" + escapeHtml(chart.id);
            html << "<figure>\n<figcaption>" << escapeHtml(cutText(chart.caption)) << "</figcaption>\n<div class=\"chart\" id=\""
                 << id << "\"></div>\n<script type=\"application/json\" data-chart=\"" << id << "\">"
                 << chartJson(chart.layout) << "</script>\n</figure>\n";
        }
        for (const HtmlTable& table : section.tables) writeTable(html, table);
        html << "</section>\n";
    }
    html << "<script>" << RUNNER << "</script>\n</body>\n</html>\n";
    return html.str();
}

namespace {

// The temporary files this process is writing, for the handler of a signal
// that ends it to remove. Fixed slots, as a handler may not allocate; an
// empty slot is free. The signals are held while a slot changes, so the
// handler never reads half a path.
constexpr int TEMPORARY_SLOTS = 4;
char s_temporaries[TEMPORARY_SLOTS][PATH_MAX];
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTemporariesAndEnd(int signal) {
    for (const char* slot : s_temporaries)
        if (slot[0] != '\0') ::unlink(slot);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Installed once; a signal the caller ignores (nohup) stays ignored.
void handleEndingSignals() {
    static const bool installed = [] {
        for (int signal : ENDING_SIGNALS) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
            struct sigaction handler {};
            handler.sa_handler = removeTemporariesAndEnd;
            sigemptyset(&handler.sa_mask);
            ::sigaction(signal, &handler, nullptr);
        }
        return true;
    }();
    (void)installed;
}

class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : ENDING_SIGNALS) sigaddset(&held, signal);
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

// False when no slot is free or the path does not fit one; the file is then
// still removed on every ordinary way out.
bool rememberTemporary(const std::string& path) {
    if (path.size() >= PATH_MAX) return false;
    handleEndingSignals();
    const SignalsHeld held;
    for (char* slot : s_temporaries) {
        if (slot[0] != '\0') continue;
        std::memcpy(slot, path.c_str(), path.size() + 1);
        return true;
    }
    return false;
}

void forgetTemporary(const std::string& path) {
    const SignalsHeld held;
    for (char* slot : s_temporaries)
        if (path == slot) slot[0] = '\0';
}

// The hidden name beside the target: "." + name + ".XXXXXX", the name cut
// so that the whole stays within what a folder entry may hold.
std::string hiddenNameOf(const std::string& name) {
    constexpr std::size_t ADDED = 8;  // the dot and ".XXXXXX"
    std::string hidden = ".";
    hidden.append(name, 0, NAME_MAX - ADDED).append(".XXXXXX");
    return hidden;
}

} // namespace

ReportFile::ReportFile(std::string path, std::string what) : path_(std::move(path)), what_(std::move(what)) {}

ReportFile::~ReportFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        forgetTemporary(temporary_);
    }
}

bool ReportFile::claim(std::string& error) {
    namespace fs = std::filesystem;
    if (path_ == STANDARD_OUTPUT) return true;
    std::error_code ec;
    const fs::path target(path_);
    if (path_.empty() || fs::is_directory(target, ec) || !target.has_filename()) {
        error = "berkas " + what_ + " bukan nama berkas: \"" + path_ + "\"";
        return false;
    }
    // Only a regular file is replaced: renaming over a device, a FIFO or a
    // symbolic link would put a file in its place.
    struct stat status {};
    if (::lstat(path_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        error = "berkas " + what_ + " bukan berkas biasa (perangkat, FIFO, folder atau tautan simbolik): " + path_;
        return false;
    }
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::string pattern = (folder / hiddenNameOf(target.filename().string())).string();
    fd_ = ::mkstemp(pattern.data());
    if (fd_ < 0) {
        error = "berkas " + what_ + " tidak dapat ditulis: " + path_ + " (" + std::strerror(errno) + ")";
        return false;
    }
    temporary_ = pattern;
    rememberTemporary(temporary_);
    // mkstemp's 0600 would make a report no one else may read.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    return true;
}

bool ReportFile::commit(const std::string& text, std::string& error) {
    if (path_ == STANDARD_OUTPUT) {
        std::cout.write(text.data(), static_cast<std::streamsize>(text.size())).flush();
        if (!std::cout) error = what_ + " gagal ditulis ke keluaran standar";
        return static_cast<bool>(std::cout);
    }
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0 && fd_ >= 0) {
        const ssize_t written = ::write(fd_, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    const bool complete = fd_ >= 0 && left == 0 && ::fsync(fd_) == 0;
    const int closed = fd_ >= 0 ? ::close(fd_) : -1;
    fd_ = -1;
    if (!complete || closed != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        error = what_ + " gagal ditulis: " + path_ + " (" + std::strerror(errno) + ")";
        return false;
    }
    forgetTemporary(temporary_);
    temporary_.clear();
    return true;
}

bool claimOutputFile(ReportFile& file, const std::string& path, const std::vector<std::string>& inputs,
                     std::string& error) {
    if (!file.claim(error)) return false;
    if (path == STANDARD_OUTPUT) return true;
    std::error_code same;
    for (const std::string& input : inputs) {
        if (std::filesystem::equivalent(path, input, same)) {
            error = "berkas laporan sama dengan berkas masukan: " + input;
            return false;
        }
    }
    return true;
}

bool prepareReport(ReportFile& file, const std::string& path, const std::vector<std::string>& inputs,
                   std::vector<ChartScript>& library, std::string& error) {
    if (!claimOutputFile(file, path, inputs, error)) return false;
    ChartLibraryRead read = loadChartLibrary();
    if (!read.ok) {
        error = read.error;
        return false;
    }
    library = std::move(read.scripts);
    return true;
}

std::string reportDate() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

std::string reportVersions(const std::vector<ChartScript>& library) {
    std::string versions = "feedlot_console " TARVELLO_VERSION;
    for (const ChartScript& script : library) versions += ", " + script.name + " " + script.version;
    return versions;
}

} // namespace Tarvello::console
