// START: the options of the command into a request record, the program found in its
// directory or along the current directory and PATH (so a missing program fails in the
// row instead of in a session nobody sees), and the request handed to the launcher.
#include "commands/session.h"

#include "base/errtext.h"
#include "base/path.h"
#include "platform/build.h"
#include "platform/dos.h"
#include "platform/utext.h"

#include <cstring>


namespace {

// The text after the last "." of a name, without the dot; empty when there is none.
std::string extension_of(const std::string &name)
{
    // The last dot counts: "A.B.CMD" gives "CMD". A name ending in a dot, such as "MAKE.", gives
    // an empty extension and is handled like plain "MAKE".
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}

std::string base_of(const std::string &name)
{
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The full path of the first file in `dir` matching `pattern`, or empty.
std::string find_in(const std::string &dir, const std::string &pattern)
{
    char spec[PATH_BUF];
    if (path_join(dir.c_str(), pattern.c_str(), spec) != 0)
        return "";
    HDir h = HDIR_CREATE;
    FileFindBuf buf{};
    uint16_t count = 1;
    uint16_t attr = 0x01 | 0x02 | 0x04 | 0x20;
    uint16_t rc = FAT_BUILD ? dos_find_first(spec, &h, attr, &buf, &count)
                            : dos_find_first2(spec, &h, attr, &buf, &count, 1);
    if (rc != 0 || count == 0)
        return "";
    static_cast<void>(dos_find_close(h)); // only read: nothing to lose
    char full[PATH_BUF];
    return path_join(dir.c_str(), buf.achName, full) == 0 ? full : "";
}

bool is_file(const std::string &path)
{
    uint16_t attr = 0;
    return dos_q_file_mode(path.c_str(), &attr) == 0 && !(attr & 0x10);
}

// The places a program is searched: its own directory when it names one, otherwise the
// current directory and then the directories of PATH.
std::vector<std::string> search_dirs(const std::string &word)
{
    std::vector<std::string> dirs;
    std::string name = name_of(word.c_str());
    // A shorter bare name means the word carried a drive or directory. Then PATH is not consulted,
    // and if the directory cannot be resolved the list stays empty and the search finds nothing.
    if (name.size() != word.size()) {
        char dir[PATH_BUF], full[PATH_BUF];
        dir_of(word.c_str(), dir);
        // "X:NAME" and "\NAME" keep their root.
        if (dir[0] == '\0' || (std::strlen(dir) == 2 && dir[1] == ':'))
            std::strcat(dir, "\\");
        if (dos_full_path(dir, full, sizeof full) == 0)
            dirs.push_back(full);
        return dirs;
    }
    char cur[PATH_BUF];
    if (path_cur_dir(0, cur) == 0)
        dirs.push_back(cur);
    for (const std::string &d : dos_env_dirs("PATH"))
        dirs.push_back(d);
    return dirs;
}

std::string search(const std::vector<std::string> &dirs, const std::string &pattern)
{
    for (const std::string &d : dirs) {
        std::string found = find_in(d, pattern);
        if (!found.empty())
            return found;
    }
    return "";
}

} // namespace

int session_request(int count, const std::vector<std::string> &words, SessionRequest &r)
{
    r = SessionRequest{};
    if (count > static_cast<int>(words.size()))
        count = static_cast<int>(words.size());
    if (count < 2)
        return ERR_ILLEGAL_ARGUMENT;
    std::string title;
    bool type_set = false, cmd = false;
    int at = 1;
    for (; at < count; ++at) {
        const std::string &w = words[static_cast<size_t>(at)];
        if (w.empty() || (w[0] != '/' && w[0] != '-'))
            break;
        std::string opt = w.substr(1);
        auto set_type = [&](uint16_t type) {
            if (!type_set)
                r.session_type = type;
            type_set = true;
        };
        if (opt.size() >= 4 && utext_icmp(opt.substr(0, 4).c_str(), "TIT:") == 0)
            title = opt.substr(4);
        else if (utext_iequal(opt, "BG"))
            r.fg_bg = 1;
        else if (utext_iequal(opt, "FS"))
            set_type(1);
        else if (utext_iequal(opt, "WIN"))
            set_type(2);
        else if (utext_iequal(opt, "PM"))
            set_type(3);
        else if (utext_iequal(opt, "MIN"))
            r.pgm_control = static_cast<uint16_t>(
                (r.pgm_control & ~(SSF_CONTROL_MAXIMIZE | SSF_CONTROL_INVISIBLE)) | SSF_CONTROL_MINIMIZE);
        else if (utext_iequal(opt, "MAX"))
            r.pgm_control = static_cast<uint16_t>(
                (r.pgm_control & ~(SSF_CONTROL_MINIMIZE | SSF_CONTROL_INVISIBLE)) | SSF_CONTROL_MAXIMIZE);
        else if (utext_iequal(opt, "NOC"))
            r.pgm_control |= SSF_CONTROL_NOAUTOCLOSE;
        else if (utext_iequal(opt, "INV"))
            r.pgm_control = SSF_CONTROL_INVISIBLE;
        else if (utext_iequal(opt, "I"))
            r.inherit_opt = 1;
        else if (utext_iequal(opt, "CMD"))
            cmd = true;
        else if (utext_iequal(opt, "K"))
            r.keep_processor = true;
        else if (utext_iequal(opt, "TRACE"))
            r.trace_opt = 1;
        else
            return ERR_BAD_FORMAT;
    }
    if (at >= count)
        return ERR_SOURCE_NOT_FOUND;
    const std::string word = words[static_cast<size_t>(at)];
    std::string name = name_of(word.c_str());
    std::string ext = extension_of(name);
    std::string base = base_of(name);
    std::vector<std::string> dirs = search_dirs(word);

    std::string found = search(dirs, ext.empty() ? base + ".*" : name);
    std::string program;
    std::string dot_ext = ext.empty() ? "" : "." + ext;
    if (found.empty()) {
        if (!cmd)
            return ERR_SOURCE_NOT_FOUND;
        program = word;
        r.found = false;
    } else if (ext.empty()) {
        char dir[PATH_BUF];
        dir_of(found.c_str(), dir);
        if (std::strlen(dir) == 2)
            std::strcat(dir, "\\");
        for (const char *try_ext : {".COM", ".CMD", ".EXE"}) {
            char path[PATH_BUF];
            if (path_join(dir, (base + try_ext).c_str(), path) == 0 && is_file(path)) {
                program = path;
                dot_ext = try_ext;
                break;
            }
        }
        if (program.empty())
            return ERR_SOURCE_NOT_FOUND;
    } else {
        program = found;
    }
    r.program = program;

    // The batch test compares ".CMD" exactly: a ".cmd" the user wrote starts directly.
    r.batch = dot_ext == ".CMD" || cmd;
    if (r.batch) {
        r.pgm_name = "CMD.EXE";
        if (r.session_type == 3)
            r.session_type = 2;
        r.pgm_inputs = std::string(r.keep_processor ? "/K " : "/c ") + program + " ";
    } else {
        r.pgm_name = program;
    }
    for (int i = at + 1; i < count; ++i) {
        r.args.push_back(words[static_cast<size_t>(i)]);
        r.pgm_inputs += words[static_cast<size_t>(i)] + " ";
    }
    r.pgm_title = title.empty() ? base : title;
    // The title is cut to its bytes between characters.
    size_t cut = 0;
    while (cut < r.pgm_title.size()) {
        uint32_t cp = 0;
        size_t n = utext_next(r.pgm_title.data() + cut, r.pgm_title.size() - cut, &cp);
        if (cut + n > SESSION_TITLE_MAX)
            break;
        cut += n;
    }
    r.pgm_title.resize(cut);
    r.icon_file = search(dirs, base + ".ICO");
    return 0;
}

int session_start(int count, const std::vector<std::string> &words)
{
    SessionRequest request;
    if (int rc = session_request(count, words, request))
        return rc;
    return dos_start_session(request);
}

int session_command(const std::string &piece, const FileEntry *entry)
{
    const char *name = entry && entry->name ? entry->name : "";
    std::string ext = extension_of(name_of(name));
    if (ext.size() < 3 || (utext_icmp(ext.substr(0, 3).c_str(), "COM") != 0 &&
                           utext_icmp(ext.substr(0, 3).c_str(), "EXE") != 0 &&
                           utext_icmp(ext.substr(0, 3).c_str(), "CMD") != 0))
        return ERR_NOT_EXECUTABLE;
    std::vector<std::string> words;
    size_t i = 0;
    while (i < piece.size() && static_cast<int>(words.size()) < SESSION_MAX_WORDS) {
        while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t'))
            ++i;
        size_t end = i;
        while (end < piece.size() && piece[end] != ' ' && piece[end] != '\t')
            ++end;
        if (end > i)
            words.push_back(piece.substr(i, end - i));
        i = end;
    }
    words.push_back(name);
    return session_start(static_cast<int>(words.size()), words);
}
