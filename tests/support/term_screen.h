// A small model of a terminal's screen for tests and the benchmark harness: it follows what
// a program writes (cursor positioning, text, line feeds, repeats and the erasing sequences)
// and keeps the text of each row; colours and modes are ignored.
#pragma once

#include <string>
#include <vector>

class TermScreen {
public:
    explicit TermScreen(int rows = 25, int cols = 80);

    // Applies the next bytes of the output; a sequence cut at the end is completed by the
    // next call.
    void feed(const std::string &bytes);

    // True when a row holds `text` (in any case of its letters when `any_case`).
    bool shows(const std::string &text, bool any_case = false) const;

    // Row `r` (0 is the top) as text: ASCII as it is, any other character as '#'.
    const std::string &row(int r) const { return cells_[static_cast<size_t>(r)]; }
    // Every row without its trailing blanks, one a line.
    std::string text() const;

private:
    int rows_, cols_;
    std::vector<std::string> cells_;
    int row_ = 0, col_ = 0;
    char last_ = ' ';       // the last character written, for a repeat
    std::string pending_;   // an escape sequence not complete yet
};
