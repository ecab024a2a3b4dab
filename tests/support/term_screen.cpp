// The screen model: a parser of the output that keeps the text of each row, bounded to the
// screen whatever the bytes are.
#include "support/term_screen.h"

#include <algorithm>
#include <cctype>

namespace {

// The numeric parameters of a CSI sequence ("12;5"); missing ones are 0.
std::vector<int> numbers(const std::string &params)
{
    // The list starts with one 0, so n[0] can be read even when the parameters are empty; "12;5"
    // gives {12, 5} and ";5" gives {0, 5}.
    std::vector<int> out(1, 0);
    for (char c : params) {
        // Digits are dropped once a value reaches 10000, so none exceeds 99999 and adding one to a
        // cursor position cannot overflow an int: "120000" stops at 12000. Other characters, such
        // as a leading '?', are skipped.
        if (c == ';')
            out.push_back(0);
        else if (c >= '0' && c <= '9' && out.back() < 10000)
            out.back() = out.back() * 10 + (c - '0');
    }
    return out;
}

} // namespace

// A size below 1 becomes 1, which keeps cells_ and its rows non-empty and the upper bounds rows_ -
// 1 and cols_ - 1 valid for clamping. cells_ is built from the two sizes, so they must stay
// declared before it.
TermScreen::TermScreen(int rows, int cols)
    : rows_(std::max(rows, 1)), cols_(std::max(cols, 1)),
      cells_(static_cast<size_t>(rows_), std::string(static_cast<size_t>(cols_), ' '))
{
}

std::string TermScreen::text() const
{
    std::string s;
    // In a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, which leaves an empty
    // line.
    for (const std::string &row : cells_)
        s += row.substr(0, row.find_last_not_of(' ') + 1) + "\n";
    return s;
}

bool TermScreen::shows(const std::string &text, bool any_case) const
{
    auto same = [any_case](char a, char b) {
        return any_case ? std::toupper(static_cast<unsigned char>(a)) ==
                              std::toupper(static_cast<unsigned char>(b))
                        : a == b;
    };
    // Each row is searched alone, so text that runs over two rows is not found; an empty text
    // matches the first row.
    for (const std::string &row : cells_)
        if (std::search(row.begin(), row.end(), text.begin(), text.end(), same) != row.end())
            return true;
    return false;
}

void TermScreen::feed(const std::string &bytes)
{
    // An unfinished sequence is kept from its ESC and parsed again from there with the new bytes
    // in front of it. Whatever came before that ESC has already been applied and is not kept, so
    // nothing is applied twice.
    std::string in = pending_ + bytes;
    pending_.clear();
    auto clear = [this] {
        for (std::string &row : cells_)
            row.assign(static_cast<size_t>(cols_), ' ');
        row_ = col_ = 0;
    };
    // Blanks from the cursor on, at most to the end of its row.
    auto blank = [this](int count) {
        // After a write into the last cell col_ equals cols_, and the count is then clamped to 0.
        int n = std::clamp(count, 0, cols_ - col_);
        cells_[static_cast<size_t>(row_)].replace(static_cast<size_t>(col_),
                                                  static_cast<size_t>(n),
                                                  static_cast<size_t>(n), ' ');
    };
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == 0x1b) {
            if (i + 1 >= in.size()) {
                pending_ = in.substr(i);
                return;
            }
            char kind = in[i + 1];
            if (kind == '[') {
                size_t j = i + 2;
                // Parameters run up to the first byte from 0x40 to 0x7e, which names the command.
                // Commands without a branch below, such as 'm' for colours, are consumed without
                // effect.
                while (j < in.size() && (in[j] < 0x40 || in[j] > 0x7e))
                    ++j;
                if (j >= in.size()) {
                    pending_ = in.substr(i);
                    return;
                }
                std::string params = in.substr(i + 2, j - i - 2);
                std::vector<int> n = numbers(params);
                char final = in[j];
                bool priv = !params.empty() && params[0] == '?';
                if ((final == 'H' || final == 'f') && !priv) {
                    // Positions count from 1 and a missing or zero one means 1: "2;3" sets row_ 1
                    // and col_ 2, while "99;99" on 5 rows of 10 ends at 4 and 9.
                    row_ = std::clamp((n[0] ? n[0] : 1) - 1, 0, rows_ - 1);
                    col_ = std::clamp((n.size() > 1 && n[1] ? n[1] : 1) - 1, 0, cols_ - 1);
                } else if ((final == 'h' || final == 'l') && priv && n[0] == 1049) {
                    clear();
                } else if (final == 'J' && n[0] == 2) {
                    clear();
                } else if (final == 'K' && n[0] == 0) {
                    blank(cols_);
                } else if (final == 'X' && !priv) {
                    blank(n[0] ? n[0] : 1);
                } else if (final == 'C' && !priv) {
                    col_ = std::min(col_ + (n[0] ? n[0] : 1), cols_ - 1);
                } else if (final == 'D' && !priv) {
                    col_ = std::max(col_ - (n[0] ? n[0] : 1), 0);
                } else if (final == 'A' && !priv) {
                    row_ = std::max(row_ - (n[0] ? n[0] : 1), 0);
                } else if (final == 'B' && !priv) {
                    row_ = std::min(row_ + (n[0] ? n[0] : 1), rows_ - 1);
                } else if (final == 'G' && !priv) {
                    col_ = std::clamp((n[0] ? n[0] : 1) - 1, 0, cols_ - 1);
                } else if (final == 'd' && !priv) {
                    row_ = std::clamp((n[0] ? n[0] : 1) - 1, 0, rows_ - 1);
                } else if (final == 'b' && !priv) {
                    // The last character repeated, as curses writes runs of one character.
                    for (int k = n[0] ? n[0] : 1; k > 0 && col_ < cols_; --k)
                        cells_[static_cast<size_t>(row_)][static_cast<size_t>(col_++)] = last_;
                }
                i = j + 1;
            } else if (kind == ']' || kind == 'P' || kind == '_') {
                // A string up to BEL or ST.
                size_t j = i + 2;
                while (j < in.size() && in[j] != '\a' &&
                       !(in[j] == 0x1b && j + 1 < in.size() && in[j + 1] == '\\'))
                    ++j;
                if (j >= in.size() || (in[j] == 0x1b && j + 1 >= in.size())) {
                    pending_ = in.substr(i);
                    return;
                }
                i = j + (in[j] == '\a' ? 1 : 2);
            } else if (kind == '(' || kind == ')' || kind == '#' || kind == '%') {
                if (i + 2 >= in.size()) {
                    pending_ = in.substr(i);
                    return;
                }
                // These take one more byte, as in ESC ( B, which must not reach the screen as
                // text.
                i += 3;
            } else {
                i += 2;
            }
            continue;
        }
        if (c == '\r') {
            col_ = 0;
        } else if (c == '\n') {
            // A line feed keeps the column. On the bottom row the top row is dropped and a blank
            // one appended, so the number of rows stays the same.
            if (row_ + 1 < rows_) {
                ++row_;
            } else {
                cells_.erase(cells_.begin());
                cells_.emplace_back(static_cast<size_t>(cols_), ' ');
            }
        } else if (c == '\b') {
            // Continuation bytes 0x80 to 0xBF are skipped and the lead byte alone writes the '#',
            // so a character split between two calls needs no pending bytes. Text past the right
            // edge is dropped, not wrapped.
            col_ = col_ > 0 ? col_ - 1 : 0;
        } else if (c >= 0x20 && c != 0x7f && (c < 0x80 || c >= 0xC0)) {
            // A character of UTF-8 takes one cell; only ASCII is kept as it is.
            if (col_ < cols_)
                cells_[static_cast<size_t>(row_)][static_cast<size_t>(col_++)] = last_ =
                    c < 0x80 ? static_cast<char>(c) : '#';
        }
        ++i;
    }
}
