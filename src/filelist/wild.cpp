// The wildcard matcher: "*" stops at a dot and at a backslash unless the dot or path mode
// says otherwise, "?" never consumes a dot, a backslash or the end, "[set]" lists
// characters (no ranges). Names and patterns are UTF-8 and match by characters, without
// regard to case.
#include "filelist/wild.h"

#include "platform/utext.h"

#include <cstring>
#include <string>
#include <vector>

WildState wild_state;

void wild_reset_state()
{
    wild_state = {};
}

// The text as characters, each upper-cased (an invalid byte keeps a value of its own), so
// that "?" takes one character and a "[set]" lists characters.
static std::u32string upper(const char *text)
{
    std::u32string out;
    if (!text)
        return out;
    size_t len = std::strlen(text);
    for (size_t i = 0; i < len;) {
        uint32_t cp = 0;
        i += utext_next(text + i, len - i, &cp);
        out.push_back(static_cast<char32_t>(utext_upper_char(cp)));
    }
    return out;
}

// Results already known for (name position, pattern position), so that patterns with
// many stars take polynomial time instead of trying every split again.
struct Memo {
    std::vector<int8_t> known;  // MEMO_UNKNOWN, else the result
    size_t width;
};
constexpr int8_t MEMO_UNKNOWN = 2;

static int match_at(const std::u32string &name, size_t n, const std::u32string &pat, size_t p,
                    Memo &memo)
{
    while (p < pat.size()) {
        char32_t pc = pat[p];
        if (pc == U'[') {
            size_t close = pat.find(U']', p + 1);
            if (close == std::u32string::npos)
                return WILD_OPEN_SET;
            if (n >= name.size())
                return WILD_NO_MATCH;
            if (pat.find(name[n], p + 1) >= close)
                return WILD_NO_MATCH;
            ++n;
            p = close + 1;
        } else if (pc == U'*') {
            size_t k = n;
            while (k < name.size() && (wild_state.dot_mode || name[k] != U'.') &&
                   (wild_state.wild_path_mode || name[k] != U'\\'))
                ++k;
            for (size_t c = k - n + 1; c-- > 0;) {
                int8_t &slot = memo.known[(n + c) * memo.width + p + 1];
                if (slot == MEMO_UNKNOWN)
                    slot = static_cast<int8_t>(match_at(name, n + c, pat, p + 1, memo));
                if (slot != WILD_NO_MATCH)
                    return slot;
            }
            return WILD_NO_MATCH;
        } else if (pc == U'?') {
            // A "?" at the end of a pattern part also matches a shorter part (A?.TXT
            // matches A.TXT), as users rely on. It never takes a dot, not even the one dot
            // mode appends: that dot is there for the pattern's own dot, so AB?.* matches
            // AB as the directory search does.
            if (n < name.size()) {
                char32_t nc = name[n];
                if (nc != U'.' && (nc != U'\\' || wild_state.wild_path_mode))
                    ++n;
            }
            ++p;
        } else {
            if (n >= name.size() || name[n] != pc)
                return WILD_NO_MATCH;
            ++n;
            ++p;
        }
    }
    return n == name.size() ? WILD_MATCH : WILD_NO_MATCH;
}

int wild_match(const char *name, const char *pattern)
{
    std::u32string n = upper(name);
    std::u32string p = upper(pattern);
    if (p.find(U'.') != std::u32string::npos && n.find(U'.') == std::u32string::npos) {
        n += U'.';
        wild_state.dot_mode = true;
    }
    Memo memo{std::vector<int8_t>((n.size() + 1) * (p.size() + 1), MEMO_UNKNOWN), p.size() + 1};
    int r = match_at(n, 0, p, 0, memo);
    wild_state.dot_mode = false;
    return r;
}
