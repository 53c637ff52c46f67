#pragma once
// A real headless Chromium for the tests of the HTML reports, driven over
// the DevTools protocol on a pipe (--remote-debugging-pipe): it opens a
// page, reports every console error, uncaught exception and network request
// the page made, evaluates script in it, takes screenshots and prints PDFs.
// Runs as root need --no-sandbox; each browser has its own scratch profile.

#include "tests/support/TestSupport.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace Tarvello::test {

class Browser {
public:
    // Debian's chromium, or empty when it is not installed.
    static std::string executable();

    Browser();
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // False (with why()) when the browser did not start or stopped answering.
    bool running() const { return running_; }
    const std::string& why() const { return why_; }

    struct Visit {
        // The value of the attribute `readyAttribute` of <html> once set, or
        // empty when the wait ran out.
        std::string ready;
        std::vector<std::string> errors;    // console errors, exceptions, CSP reports
        std::vector<std::string> requests;  // every URL asked for but the page's own
        std::vector<std::string> dialogs;   // alert, confirm, prompt opened
    };
    // Opens `url` in a fresh page at the given viewport and waits until <html>
    // carries `readyAttribute`.
    Visit open(const std::string& url, const std::string& readyAttribute, int width = 900, int height = 1200,
               std::chrono::seconds wait = std::chrono::seconds(60));

    // The value of an expression in the open page (promises awaited).
    nlohmann::json evaluate(const std::string& expression);
    // The whole page as PNG, in bytes or as the protocol's base64.
    std::string screenshot();
    std::string screenshotBase64();
    // The part of the page the first element matching `selector` covers,
    // as PNG bytes; empty when there is no such element.
    std::string screenshotOf(const std::string& selector);
    // PDF bytes on A4 with the page's own print CSS.
    std::string printPdf();
    // Media "print" or "screen" and a viewport width, for layout checks.
    void emulate(const std::string& media, int width, int height);

private:
    nlohmann::json call(const std::string& method, const nlohmann::json& params = nlohmann::json::object(),
                        bool onPage = true);
    bool send(const nlohmann::json& message);
    bool receive(nlohmann::json& message, int timeoutMs);
    void record(const nlohmann::json& event);
    void fail(const std::string& why);

    TempDir profile_;
    int pid_ = -1;
    int toBrowser_ = -1;
    int fromBrowser_ = -1;
    std::string buffer_;
    int nextId_ = 1;
    bool running_ = false;
    std::string why_;
    std::string session_;
    std::string target_;
    std::string pageUrl_;
    Visit visit_;
};

// Base64 text to bytes (the protocol's binary results).
std::string decodeBase64(const std::string& text);

} // namespace Tarvello::test
