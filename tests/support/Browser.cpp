#include "tests/support/Browser.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Tarvello::test {

namespace {

using json = nlohmann::json;

// A single call never takes this long unless the browser hangs.
constexpr int CALL_TIMEOUT_MS = 60000;

} // namespace

std::string Browser::executable() {
    for (const char* candidate : {"/usr/bin/chromium", "/usr/lib/chromium/chromium"}) {
        if (::access(candidate, X_OK) == 0) return candidate;
    }
    return "";
}

Browser::Browser() {
    const std::string program = executable();
    if (program.empty()) {
        fail("chromium is not installed");
        return;
    }
    int toPipe[2], fromPipe[2];
    if (::pipe2(toPipe, O_CLOEXEC) != 0 || ::pipe2(fromPipe, O_CLOEXEC) != 0) {
        fail("pipe failed");
        return;
    }
    const std::string profile = "--user-data-dir=" + profile_.path().string();
    const std::vector<std::string> args = {
        program, "--headless", "--no-sandbox", "--remote-debugging-pipe", profile, "--no-first-run",
        "--no-default-browser-check", "--disable-gpu", "--disable-extensions", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--mute-audio", "--hide-scrollbars", "about:blank"};
    pid_ = ::fork();
    if (pid_ == 0) {
        // Its own group, so that its helper processes go with it.
        ::setpgid(0, 0);
        // The protocol's pipe: the browser reads fd 3 and writes fd 4.
        const int in = ::dup(toPipe[0]);
        const int out = ::dup(fromPipe[1]);
        ::dup2(in, 3);
        ::dup2(out, 4);
        const int quiet = ::open("/dev/null", O_RDWR);
        ::dup2(quiet, 0);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(toPipe[0]);
    ::close(fromPipe[1]);
    toBrowser_ = toPipe[1];
    fromBrowser_ = fromPipe[0];
    if (pid_ < 0) {
        fail("fork failed");
        return;
    }
    running_ = true;
    const json version = call("Browser.getVersion", json::object(), false);
    if (!version.contains("product")) fail("no answer to Browser.getVersion");
}

Browser::~Browser() {
    if (running_) call("Browser.close", json::object(), false);
    if (toBrowser_ >= 0) ::close(toBrowser_);
    if (fromBrowser_ >= 0) ::close(fromBrowser_);
    if (pid_ > 0) {
        for (int i = 0; i < 50; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (pid_ > 0) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
}

void Browser::fail(const std::string& why) {
    running_ = false;
    if (why_.empty()) why_ = why;
}

bool Browser::send(const json& message) {
    std::string text = message.dump();
    text.push_back('\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(toBrowser_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool Browser::receive(json& message, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::size_t end = buffer_.find('\0');
        if (end != std::string::npos) {
            message = json::parse(buffer_.substr(0, end), nullptr, false);
            buffer_.erase(0, end + 1);
            return !message.is_discarded();
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd fd{fromBrowser_, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char chunk[65536];
        const ssize_t n = ::read(fromBrowser_, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

void Browser::record(const json& event) {
    const std::string method = event.value("method", "");
    const json& p = event.contains("params") ? event["params"] : json::object();
    if (method == "Runtime.consoleAPICalled") {
        const std::string type = p.value("type", "");
        if (type == "error" || type == "assert") {
            std::string text = type + ":";
            for (const json& arg : p["args"]) text += " " + arg.value("description", arg.contains("value") ? arg["value"].dump() : "");
            visit_.errors.push_back(text);
        }
    } else if (method == "Runtime.exceptionThrown") {
        visit_.errors.push_back("exception: " + p["exceptionDetails"].dump());
    } else if (method == "Log.entryAdded") {
        if (p["entry"].value("level", "") == "error") visit_.errors.push_back("log: " + p["entry"].value("text", ""));
    } else if (method == "Network.requestWillBeSent") {
        const std::string url = p["request"].value("url", "");
        if (url != pageUrl_) visit_.requests.push_back(url);
    } else if (method == "Page.javascriptDialogOpening") {
        visit_.dialogs.push_back(p.value("type", "") + ": " + p.value("message", ""));
        // Let the page go on, so the test can still read it.
        const json close = {{"id", nextId_++}, {"method", "Page.handleJavaScriptDialog"},
                            {"params", {{"accept", true}}}, {"sessionId", session_}};
        send(close);
    }
}

json Browser::call(const std::string& method, const json& params, bool onPage) {
    if (!running_) return json::object();
    const int id = nextId_++;
    json message = {{"id", id}, {"method", method}, {"params", params}};
    if (onPage) message["sessionId"] = session_;
    if (!send(message)) {
        fail("could not write to the browser (" + method + ")");
        return json::object();
    }
    json reply;
    for (;;) {
        if (!receive(reply, CALL_TIMEOUT_MS)) {
            fail("no answer from the browser to " + method);
            return json::object();
        }
        if (reply.contains("id") && reply["id"] == id) break;
        if (reply.contains("method")) record(reply);
    }
    if (reply.contains("error")) {
        visit_.errors.push_back("protocol: " + method + ": " + reply["error"].dump());
        return json::object();
    }
    return reply.value("result", json::object());
}

Browser::Visit Browser::open(const std::string& url, const std::string& readyAttribute, int width, int height,
                             std::chrono::seconds wait) {
    visit_ = Visit{};
    if (!target_.empty()) {
        call("Target.closeTarget", {{"targetId", target_}}, false);
        target_.clear();
    }
    const json created = call("Target.createTarget", {{"url", "about:blank"}}, false);
    target_ = created.value("targetId", "");
    const json attached = call("Target.attachToTarget", {{"targetId", target_}, {"flatten", true}}, false);
    session_ = attached.value("sessionId", "");
    if (session_.empty()) {
        fail("could not attach to a page");
        return visit_;
    }
    for (const char* domain : {"Runtime.enable", "Log.enable", "Network.enable", "Page.enable"}) call(domain);
    emulate("screen", width, height);
    pageUrl_ = url;
    call("Page.navigate", {{"url", url}});
    const auto until = std::chrono::steady_clock::now() + wait;
    const std::string probe = "document.documentElement && document.documentElement.getAttribute('" + readyAttribute + "')";
    while (running_ && std::chrono::steady_clock::now() < until) {
        const json value = evaluate(probe);
        if (value.is_string()) {
            visit_.ready = value.get<std::string>();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Whatever arrived while the page settled.
    json event;
    while (receive(event, 200)) {
        if (event.contains("method")) record(event);
    }
    return visit_;
}

json Browser::evaluate(const std::string& expression) {
    const json result = call("Runtime.evaluate",
                             {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
    if (result.contains("exceptionDetails")) {
        visit_.errors.push_back("evaluate: " + result["exceptionDetails"].dump());
        return nullptr;
    }
    return result.contains("result") ? result["result"].value("value", json(nullptr)) : json(nullptr);
}

void Browser::emulate(const std::string& media, int width, int height) {
    call("Emulation.setEmulatedMedia", {{"media", media}});
    call("Emulation.setDeviceMetricsOverride",
         {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}});
}

std::string Browser::screenshotBase64() {
    const json shot = call("Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", true}});
    return shot.value("data", "");
}

std::string Browser::screenshot() { return decodeBase64(screenshotBase64()); }

std::string Browser::screenshotOf(const std::string& selector) {
    const json box = evaluate("(e => e && (r => ({x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height}))"
                              "(e.getBoundingClientRect()))(document.querySelector(" + json(selector).dump() + "))");
    if (!box.is_object()) return "";
    json clip = box;
    clip["scale"] = 1;
    const json shot = call("Page.captureScreenshot", {{"format", "png"}, {"captureBeyondViewport", true}, {"clip", clip}});
    return decodeBase64(shot.value("data", ""));
}

std::string Browser::printPdf() {
    const json pdf = call("Page.printToPDF", {{"paperWidth", 8.27}, {"paperHeight", 11.69}, {"printBackground", true},
                                              {"preferCSSPageSize", true}});
    return decodeBase64(pdf.value("data", ""));
}

std::string decodeBase64(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string bytes;
    int bits = 0;
    unsigned collected = 0;
    for (const char c : text) {
        const int v = value(c);
        if (v < 0) continue;
        collected = ((collected << 6) | static_cast<unsigned>(v)) & 0xFFFFFFu;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((collected >> bits) & 0xFF));
        }
    }
    return bytes;
}

} // namespace Tarvello::test
