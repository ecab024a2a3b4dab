// A row's command taken apart once: function-key expansion and the split into pieces, then
// the classification of each substituted piece by what runs it.
#include "commands/rowcmd.h"

#include "base/settings.h"
#include "commands/cmdtable.h"
#include "commands/dirop.h"
#include "commands/pfkeys.h"
#include "commands/shell.h"
#include "filelist/scan.h"
#include "platform/utext.h"

#include <cctype>

namespace {

// The number of drive letters A to Z.
constexpr int DRIVE_COUNT = 26;

bool word_start(const std::string &s, size_t at)
{
    if (at == 0)
        return true;
    char c = s[at - 1];
    return c == ' ' || c == '\t' || c == settings.line_end_char;
}

// `out` := `text` with every function-key reference replaced by its definition; on a
// failure `out` holds the text expanded before the failing reference.
ErrorCode expand_keys(std::string &out, const std::string &text)
{
    out = text;
    int expansions = 0;
    size_t at = 0;
    while ((at = out.find('/', at)) != std::string::npos) {
        // Only a word may be a reference: "/mnt/F1" is a path, not F1.
        if (at + 1 >= out.size() || std::toupper(static_cast<unsigned char>(out[at + 1])) != 'F' ||
            !word_start(out, at)) {
            ++at;
            continue;
        }
        size_t p = at + 2;
        int offset = 0;
        if (p < out.size()) {
            switch (std::toupper(static_cast<unsigned char>(out[p]))) {
            case 'S': offset = PF_SHIFT_OFFSET; ++p; break;
            case 'C': offset = PF_CTRL_OFFSET; ++p; break;
            case 'A': offset = PF_ALT_OFFSET; ++p; break;
            default: break;
            }
        }
        if (p >= out.size() || !std::isdigit(static_cast<unsigned char>(out[p]))) {
            ++at;
            continue;
        }
        long number = 0;
        size_t digits = 0;
        while (p < out.size() && digits < 6 && std::isdigit(static_cast<unsigned char>(out[p]))) {
            number = number * 10 + (out[p] - '0');
            ++p;
            ++digits;
        }
        if (number < 1 || number > 12) {
            out.resize(at);
            return ERR_FKEY_RANGE;
        }
        const PfKeySlot *slot = pf_slot(cmd_list_mode(), static_cast<int>(number) + offset);
        if (!slot || ++expansions > CMD_EXPAND_LIMIT) {
            out.resize(at);
            return ERR_UNDEFINED_FKEY;
        }
        // Scanning goes on at the inserted text: a definition may refer to other keys.
        out.replace(at, p - at, slot->text);
    }
    return ERR_NONE;
}

// The pieces of `line`: split at the line-end character, leading blanks dropped.
std::vector<std::string> split_pieces(const std::string &line)
{
    std::vector<std::string> pieces;
    size_t from = 0;
    for (;;) {
        size_t sep = line.find(settings.line_end_char, from);
        size_t len = sep == std::string::npos ? std::string::npos : sep - from;
        std::string piece = line.substr(from, len);
        size_t start = piece.find_first_not_of(' ');
        piece.erase(0, start == std::string::npos ? piece.size() : start);
        pieces.push_back(std::move(piece));
        if (sep == std::string::npos)
            return pieces;
        from = sep + 1;
    }
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// A first word ending in .COM or .EXE (not in a directory part) is a program to start
// directly.
bool is_program(const std::vector<std::string> &words)
{
    if (words.empty())
        return false;
    const std::string &first = words[0];
    size_t dot = first.rfind('.');
    if (dot == std::string::npos || first.find('/', dot) != std::string::npos)
        return false;
    std::string ext = first.substr(dot + 1);
    return utext_iequal(ext, "COM") || utext_iequal(ext, "EXE");
}

} // namespace

RowCommand cmd_parse_row(const std::string &text)
{
    RowCommand row;
    if (text.empty()) {
        row.expand_rc = ERR_COMMAND_UNAVAILABLE;
        return row;
    }
    row.expand_rc = expand_keys(row.line, text);
    // After a failed reference the text expanded before it still runs, once the row
    // has shown the failure.
    row.pieces = split_pieces(row.line);
    return row;
}

CmdPiece cmd_classify(std::string text, SubstTarget target)
{
    CmdPiece piece;
    piece.text = std::move(text);
    const std::string &t = piece.text;
    if (target == SubstTarget::BUILTIN) {
        size_t pos = 0;
        std::string first = cmd_take_word(t, &pos);
        if (first.size() == 2 && first[1] == ':') {
            piece.kind = PieceKind::DRIVE;
            piece.drive = std::toupper(static_cast<unsigned char>(first[0])) - 'A';
            return piece;
        }
        // The directory change is the program's own, whether or not a DISABLE line names it.
        if (utext_iequal(first, "cd") || utext_iequal(first, "chdir")) {
            piece.kind = PieceKind::CHDIR;
            piece.args = cmd_take_word(t, &pos);
            return piece;
        }
        if (BuiltinOp op = cmd_builtin_op(first)) {
            while (pos < t.size() && is_blank(t[pos]))
                ++pos;
            piece.kind = PieceKind::BUILTIN;
            piece.builtin = op;
            piece.args = t.substr(pos);
            piece.copy = utext_iequal(first, "COPY");
            return piece;
        }
    }
    std::vector<std::string> words = shell_split_words(t);
    if (is_program(words)) {
        if (words.size() > CMD_PROGRAM_WORDS)
            words.resize(CMD_PROGRAM_WORDS);
        piece.kind = PieceKind::PROGRAM;
        piece.words = std::move(words);
    } else {
        piece.kind = PieceKind::SHELL;
    }
    return piece;
}

int cmd_run_own(const CmdPiece &piece)
{
    switch (piece.kind) {
    case PieceKind::DRIVE:
        if (piece.drive < 0 || piece.drive >= DRIVE_COUNT || scan_select_drive(piece.drive) != 0 ||
            scan_cur_drive() != piece.drive)
            return ERR_BAD_DRIVE;
        return ERR_NONE;
    case PieceKind::CHDIR:
        return dir_op_path(DIR_CD, piece.args.c_str()) == 0 ? ERR_NONE : ERR_CHANGE_DIR;
    case PieceKind::BUILTIN:
        return piece.builtin(piece.args.c_str());
    case PieceKind::PROGRAM:
    case PieceKind::SHELL:
        break;
    }
    return ERR_COMMAND_UNAVAILABLE;
}
