#include "console/app/TerminalText.h"

#include <cstddef>

namespace Tarvello::console {

namespace {

// The length of the valid UTF-8 sequence that starts at `at`, or 0 when the
// byte there starts none (RFC 3629: no overlong form, no surrogate, nothing
// past U+10FFFF).
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // overlong
        if (lead == 0xED) high = 0x9F; // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;  // overlong
        if (lead == 0xF4) high = 0x8F; // past U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

bool isControl(std::string_view text, std::size_t at, std::size_t length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (length == 1) return (lead < 0x20 && lead != '\t') || lead == 0x7F;
    // U+0080 to U+009F are C2 80 to C2 9F.
    return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

void appendEscaped(std::string& out, unsigned char byte) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    out += "\\x";
    out += HEX[byte >> 4];
    out += HEX[byte & 0x0F];
}

// What becomes of a byte that starts no valid UTF-8 sequence.
enum class InvalidByte { Escaped, Replaced };

std::string visibleText(std::string_view text, InvalidByte invalid) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        // Printable ASCII and tab, most of any text, pass in whole runs.
        std::size_t plain = at;
        while (plain < text.size()) {
            const auto byte = static_cast<unsigned char>(text[plain]);
            if ((byte < 0x20 && byte != '\t') || byte >= 0x7F) break;
            ++plain;
        }
        if (plain > at) {
            out.append(text.substr(at, plain - at));
            at = plain;
            continue;
        }
        const std::size_t length = sequenceLength(text, at);
        if (length == 0) {
            if (invalid == InvalidByte::Escaped) {
                appendEscaped(out, static_cast<unsigned char>(text[at]));
            } else {
                out += "\xEF\xBF\xBD";  // U+FFFD
            }
            ++at;
            continue;
        }
        if (isControl(text, at, length)) {
            for (std::size_t i = 0; i < length; ++i) appendEscaped(out, static_cast<unsigned char>(text[at + i]));
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

} // namespace

std::string terminalText(std::string_view text) { return visibleText(text, InvalidByte::Escaped); }

std::string fileText(std::string_view text) { return visibleText(text, InvalidByte::Replaced); }

std::string jsonControlsEscaped(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    for (std::size_t at = 0; at < json.size(); ++at) {
        const auto byte = static_cast<unsigned char>(json[at]);
        const bool c1 = byte == 0xC2 && at + 1 < json.size() && static_cast<unsigned char>(json[at + 1]) >= 0x80 &&
                        static_cast<unsigned char>(json[at + 1]) <= 0x9F;
        if (byte != 0x7F && !c1) {
            out += json[at];
            continue;
        }
        static constexpr char HEX[] = "0123456789abcdef";
        const unsigned char code = c1 ? static_cast<unsigned char>(json[++at]) : byte;
        out += "\\u00";
        out += HEX[code >> 4];
        out += HEX[code & 0x0F];
    }
    return out;
}

std::string cutText(std::string_view text, std::size_t maxCharacters) {
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++characters) {
        if (characters == maxCharacters) return std::string(text.substr(0, at)) + "\xE2\x80\xA6";  // …
        const std::size_t length = sequenceLength(text, at);
        at += length == 0 ? 1 : length;
    }
    return std::string(text);
}

TerminalTextBuffer::TerminalTextBuffer(std::streambuf* target) : target_(target) {
    setp(area_, area_ + sizeof area_);
}

TerminalTextBuffer::~TerminalTextBuffer() {
    drain();
    if (!line_.empty()) passOn(line_);
    target_->pubsync();
}

TerminalTextBuffer::int_type TerminalTextBuffer::overflow(int_type ch) {
    drain();
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

void TerminalTextBuffer::drain() {
    line_.append(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(area_, area_ + sizeof area_);
    const std::size_t end = line_.rfind('\n');
    if (end == std::string::npos) return;
    // A line break is a control too, but the one this buffer keeps.
    std::size_t start = 0;
    while (start <= end) {
        const std::size_t lineEnd = line_.find('\n', start);
        passOn(std::string_view(line_).substr(start, lineEnd - start));
        target_->sputc('\n');
        start = lineEnd + 1;
    }
    line_.erase(0, end + 1);
}

int TerminalTextBuffer::sync() {
    drain();
    return target_->pubsync();
}

void TerminalTextBuffer::passOn(std::string_view text) {
    const std::string safe = terminalText(text);
    target_->sputn(safe.data(), static_cast<std::streamsize>(safe.size()));
}

} // namespace Tarvello::console
