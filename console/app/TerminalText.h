#pragma once
// Text taken from the database or a file, made safe to write to a terminal:
// a name holding an escape sequence must not clear the screen, set the
// window title or recolour the report.

#include <cstddef>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace Tarvello::console {

// The text with every C0 control but tab (U+0000 to U+001F), DEL (U+007F),
// every C1 control (U+0080 to U+009F) and every byte that is not part of
// valid UTF-8 (overlong forms, surrogates and code points past U+10FFFF
// included) written as the visible "\xNN", one per byte. Everything else,
// a backslash included, passes unchanged, so plain text stays byte for byte.
std::string terminalText(std::string_view text);

// The same for files others read (CSV, HTML): controls as "\xNN", but each
// byte that is not valid UTF-8 as U+FFFD, so that the file is valid UTF-8.
std::string fileText(std::string_view text);

// A JSON document's text with DEL and the C1 controls (U+0080 to U+009F),
// which a JSON writer may pass raw, written as "\u00NN"; the writer escapes
// the C0 controls itself. These bytes only occur inside strings.
std::string jsonControlsEscaped(std::string_view json);

// At most `maxCharacters` characters of a data text for a report a person
// reads, with a visible "…" where it was cut (an invalid byte counts as one).
inline constexpr std::size_t REPORT_TEXT_CHARACTERS = 200;
std::string cutText(std::string_view text, std::size_t maxCharacters = REPORT_TEXT_CHARACTERS);

// For a stream whose every line may carry data, such as standard error,
// where the database layer reports SQLite's messages (a trigger's text among
// them): installed as the stream's buffer, it passes each whole line on to
// `target` through terminalText, and what is left of a line when it is
// destroyed. Lines wait for their break, so no character is ever split.
// Writes gather in a buffer of its own until it is full or the stream is
// flushed (std::cerr flushes after every insertion), so that a report of
// many short insertions is filtered in large pieces.
// Not for a stream that carries the reports' own colour escapes.
class TerminalTextBuffer : public std::streambuf {
public:
    explicit TerminalTextBuffer(std::streambuf* target);
    ~TerminalTextBuffer() override;
    TerminalTextBuffer(const TerminalTextBuffer&) = delete;
    TerminalTextBuffer& operator=(const TerminalTextBuffer&) = delete;

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    // What was written so far: whole lines on to the target, the rest kept.
    void drain();
    void passOn(std::string_view text);

    std::streambuf* target_;
    std::string line_;
    char area_[4096];
};

// Puts `stream` through a TerminalTextBuffer for as long as it lives.
class SafeStreamGuard {
public:
    explicit SafeStreamGuard(std::ostream& stream)
        : stream_(stream), buffer_(stream.rdbuf()), plain_(stream.rdbuf(&buffer_)) {}
    ~SafeStreamGuard() { stream_.rdbuf(plain_); }
    SafeStreamGuard(const SafeStreamGuard&) = delete;
    SafeStreamGuard& operator=(const SafeStreamGuard&) = delete;

private:
    std::ostream& stream_;
    TerminalTextBuffer buffer_;
    std::streambuf* plain_;
};

} // namespace Tarvello::console
