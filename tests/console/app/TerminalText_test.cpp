// Text from the database or a file on its way to a terminal: controls and
// broken UTF-8 become visible, everything else stays byte for byte; table
// cells count and cut whole characters.

#include "console/app/ConsoleFormat.h"
#include "console/app/TerminalText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace Tarvello::test {
namespace {

using console::terminalText;

TEST(TerminalText, ControlsAndBrokenUtf8BecomeVisible) {
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text", "Kandang B3 - Sapi 01", "Kandang B3 - Sapi 01"},
        {"tab stays", "a\tb", "a\tb"},
        {"backslash stays", "C:\\x1B", "C:\\x1B"},
        {"accents and symbols stay", "Caf\xC3\xA9 \xE2\x80\xA2 \xF0\x9F\x90\x84 \xC2\xB0", "Caf\xC3\xA9 \xE2\x80\xA2 \xF0\x9F\x90\x84 \xC2\xB0"},
        {"NUL", std::string("a\0b", 3), "a\\x00b"},
        {"escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
        {"line break and carriage return", "a\nb\rc", "a\\x0Ab\\x0Dc"},
        {"DEL", "a\x7F", "a\\x7F"},
        {"edges of printable ASCII", "\x1F \x7E\x7F", "\\x1F ~\\x7F"},
        {"C1 controls", "\xC2\x80x\xC2\x9B" "1m\xC2\x9F", "\\xC2\\x80x\\xC2\\x9B1m\\xC2\\x9F"},
        {"first non-control above C1", "\xC2\xA0", "\xC2\xA0"},
        {"lone continuation", "a\x80" "b", "a\\x80b"},
        {"cut sequence at the end", "a\xE2\x80", "a\\xE2\\x80"},
        {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
        {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"bytes never in UTF-8", "\xFE\xFF", "\\xFE\\xFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(terminalText(c.in), c.out) << c.name;
        EXPECT_EQ(terminalText(terminalText(c.in)), c.out) << c.name << ": applying it twice changes nothing";
    }
}

TEST(TerminalText, CellsCountAndCutWholeCharacters) {
    const struct {
        const char* name;
        std::string text;
        std::size_t width;
        bool cut;
        std::string shown;
    } cases[] = {
        {"ASCII cut to width - 2", "Pakan Konsentrat Super", 10, true, "Pakan Ko  "},
        {"accents cut by character", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 5, true, "\xC3\xA9\xC3\xA9\xC3\xA9  "},
        {"padding counts characters", "Caf\xC3\xA9", 8, false, "Caf\xC3\xA9    "},
        {"an escape counts as what is shown", "a\x1b" "b", 10, true, "a\\x1Bb    "},
        {"cut never leaves a control", "\x1b[2J\x1b[2J", 4, true, "\\x  "},
        {"wider text is not cut when uncut", "ABCDEFGHIJ", 4, false, "ABCDEFGHIJ"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        out << std::left << (c.cut ? console::cutColumn(c.text, c.width) : console::column(c.text, c.width)) << '|';
        EXPECT_EQ(out.str(), c.shown + "|") << c.name;
    }
    std::ostringstream right;
    right << console::column("\xC3\xA9", 3) << '|';
    EXPECT_EQ(right.str(), "  \xC3\xA9|") << "the stream's alignment decides the side";
}

TEST(TerminalText, BufferPassesWholeLinesOnMadeSafe) {
    std::ostringstream target;
    {
        console::TerminalTextBuffer safe(target.rdbuf());
        std::ostream out(&safe);
        out << "SQLite error in x: \x1b]0;" << "pwn\x07\n" << "caf\xC3" << std::flush << "\xA9 \x9B" << "end";
        EXPECT_EQ(target.str(), "SQLite error in x: \\x1B]0;pwn\\x07\n") << "a line waits for its break";
    }
    EXPECT_EQ(target.str(), "SQLite error in x: \\x1B]0;pwn\\x07\ncaf\xC3\xA9 \\x9Bend");
}

// Writes gather before they are filtered: a line far longer than what is
// gathered at once, with an escape and a character across every boundary,
// comes out as the filter gives the whole line, and a stream that flushes
// after each insertion, as standard error does, passes each whole line on
// at once.
TEST(TerminalText, BufferFiltersLongLinesWholeAndPassesFlushedLinesAtOnce) {
    std::string line;
    while (line.size() < 20'000) line += "Kandang \xC3\xA9 \x1b[2J ";
    std::ostringstream target;
    {
        console::TerminalTextBuffer safe(target.rdbuf());
        std::ostream out(&safe);
        for (char c : line) out << c;  // one byte at a time: boundaries everywhere
        out << '\n' << line.substr(0, 5000) << std::flush;
        EXPECT_EQ(target.str(), console::terminalText(line) + "\n") << "the unfinished line waits";
    }
    EXPECT_EQ(target.str(), console::terminalText(line) + "\n" + console::terminalText(line.substr(0, 5000)));

    std::ostringstream errors;
    console::TerminalTextBuffer safe(errors.rdbuf());
    std::ostream err(&safe);
    err << std::unitbuf;
    err << "SQLite error: \x1b]0;pwn\x07\n";
    EXPECT_EQ(errors.str(), "SQLite error: \\x1B]0;pwn\\x07\n");
    err << "half";
    EXPECT_EQ(errors.str(), "SQLite error: \\x1B]0;pwn\\x07\n");
}

// Files others read stay valid UTF-8 and safe to print: controls as on the
// terminal, broken bytes as U+FFFD.
TEST(FileText, ControlsVisibleAndBrokenBytesReplaced) {
    const std::pair<std::string, std::string> cases[] = {
        {"Kandang A1", "Kandang A1"},
        {"Sapi\tBali", "Sapi\tBali"},
        {"a\x1B[2Jb", "a\\x1B[2Jb"},
        {"bell\x07", "bell\\x07"},
        {"c1 \xC2\x9B x", "c1 \\xC2\\x9B x"},
        {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"Rp \xE2\x82\xAC ok", "Rp \xE2\x82\xAC ok"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(console::fileText(text), expected) << text;
}

TEST(JsonText, DeleteAndC1ControlsAreEscaped) {
    EXPECT_EQ(console::jsonControlsEscaped("{\"n\":\"a\xC2\x9B\x7F\xC2\xA0\xC3\xA9\"}"),
              "{\"n\":\"a\\u009b\\u007f\xC2\xA0\xC3\xA9\"}");
    EXPECT_EQ(console::jsonControlsEscaped("[1,2]"), "[1,2]");
}

TEST(CutText, LongTextsEndInAVisibleEllipsisAtACharacter) {
    EXPECT_EQ(console::cutText("Kandang A1"), "Kandang A1");
    EXPECT_EQ(console::cutText(std::string(200, 'x')), std::string(200, 'x'));
    EXPECT_EQ(console::cutText(std::string(201, 'x')), std::string(200, 'x') + "\xE2\x80\xA6");
    // Characters, not bytes: "é" is two bytes and one character.
    std::string accents;
    for (int i = 0; i < 300; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(console::cutText(accents, 3), "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6");
    EXPECT_EQ(console::cutText(std::string(1 << 20, 'n')).size(), 203u);
}

} // namespace
} // namespace Tarvello::test
