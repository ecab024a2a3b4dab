// Where the profile is found: the user's places first, then the shared configuration
// directories, then the profile shipped with the program; and the shipped profile itself,
// read by either build without a single warning.
#include "app/profile.h"

#include "app/profile_fixture.h"
#include "base/settings.h"
#include "commands/pfkeys.h"
#include "platform/headless/hooks.h"
#include "platform/trust.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The places, in the order they are searched; each profile sorts by its own letter.
enum Place { CWD, ON_PATH, USER, SHARED_1, SHARED_2, DATA_1, DATA_OUTSIDE, PLACES };
// Indexed by Place, so the order must follow the enum: SHARED_1 is 3 and gives 'B'. The letters
// differ, so the sort key left after a read tells which file was read.
const char LETTER[PLACES] = {'N', 'T', 'D', 'B', 'A', 'E', 'P'};
const char *const NAME[PLACES] = {"cwd", "PATH", "user", "shared1", "shared2", "data", "data2"};

struct SearchCase {
    // USER is bit 2 and DATA_1 bit 5, so a case with both present holds 4 + 32 = 36.
    unsigned present;   // bit per Place
    unsigned untrusted; // bit per Place
    char wanted;        // the SORT letter read, or 0 for no profile at all
};

// Labels a failing case. The untrusted mark is added only to places that are present, since the
// loop looks at no others.
std::string describe(const SearchCase &c)
{
    std::string s = "present:";
    for (int p = 0; p < PLACES; ++p)
        if (c.present & (1u << p))
            s += std::string(" ") + NAME[p] + ((c.untrusted & (1u << p)) ? "(untrusted)" : "");
    return s;
}

class ProfileSearchTest : public ProfileTest {
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        // The process id keeps test programs running side by side out of each other's directory;
        // the removal below clears what an earlier process with the same id may have left.
        outside = std::filesystem::temp_directory_path() / ("mervo-data-" + std::to_string(::getpid()));
        std::filesystem::remove_all(outside);
        std::filesystem::create_directories(outside);
    }
    void TearDown() override
    {
        // Static, so the address handed over stays valid after TearDown has returned. The empty
        // list replaces the test's data directories before outside is deleted.
        static const std::vector<std::string> none;
        dos_set_data_dirs(&none);
        std::filesystem::remove_all(outside);
        ProfileTest::TearDown();
    }

    // The host path of a place's profile, its directory made.
    std::string place_file(Place p)
    {
        // Only the name is built here; the test creates the parent directory just before it writes
        // the file. The default branch stands for DATA_OUTSIDE, the one place not under the
        // drive's root.
        switch (p) {
        case CWD: return host("MERVO.PRO");
        case ON_PATH: return host("bin/MERVO.PRO");
        case USER: return host("home/config/mervo/MERVO.PRO");
        case SHARED_1: return host("xdg1/mervo/MERVO.PRO");
        case SHARED_2: return host("xdg2/mervo/MERVO.PRO");
        case DATA_1: return host("data/MERVO.PRO");
        default: return (outside / "MERVO.PRO").string();
        }
    }

    std::filesystem::path outside; // a data directory under no drive
};

TEST_F(ProfileSearchTest, UserPlacesWinOverSharedAndShippedProfiles)
{
    auto bits = [](std::initializer_list<Place> l) {
        unsigned b = 0;
        for (Place p : l)
            b |= 1u << p;
        return b;
    };
    const SearchCase cases[] = {
        {bits({}), 0, 0},
        {bits({DATA_1}), 0, 'E'},
        {bits({DATA_OUTSIDE}), 0, 'P'},
        {bits({DATA_1, DATA_OUTSIDE}), 0, 'E'},
        {bits({SHARED_2, DATA_1}), 0, 'A'},
        {bits({SHARED_1, SHARED_2, DATA_1}), 0, 'B'},
        {bits({USER, SHARED_1, DATA_1}), 0, 'D'},
        {bits({ON_PATH, USER, SHARED_1, DATA_1}), 0, 'T'},
        {bits({CWD, ON_PATH, USER, SHARED_1, SHARED_2, DATA_1, DATA_OUTSIDE}), 0, 'N'},
        {bits({CWD, DATA_1}), 0, 'N'},
        {bits({USER, DATA_OUTSIDE}), 0, 'D'},
        // An untrusted file is passed over, wherever it lies.
        {bits({USER, DATA_1}), bits({USER}), 'E'},
        {bits({SHARED_1, SHARED_2}), bits({SHARED_1}), 'A'},
        {bits({SHARED_1, DATA_1, DATA_OUTSIDE}), bits({SHARED_1, DATA_1}), 'P'},
        {bits({DATA_1}), bits({DATA_1}), 0},
    };
    for (const SearchCase &c : cases) {
        SCOPED_TRACE(describe(c));
        // All cases share one fixture, so denials and files of the case before must go first, or a
        // leftover profile in an earlier place would win.
        trust_hook_reset();
        std::filesystem::remove_all(host("bin"));
        std::filesystem::remove_all(host("home/config"));
        std::filesystem::remove_all(host("xdg1"));
        std::filesystem::remove_all(host("xdg2"));
        std::filesystem::remove_all(host("data"));
        std::filesystem::remove(host("MERVO.PRO"));
        std::filesystem::remove(outside / "MERVO.PRO");
        make_dir("bin");
        make_dir("xdg1");
        make_dir("xdg2");
        make_dir("data");
        setenv("PATH", host("bin").c_str(), 1);
        // The relative entry has to be skipped without ending the search, and the trailing slash
        // must not spoil the joined path: the cases that want 'A' are found through the last
        // entry.
        setenv("XDG_CONFIG_DIRS", (host("xdg1") + ":relative/ignored:" + host("xdg2") + "/").c_str(), 1);
        // The order counts: with both data profiles present, the one in the first directory, 'E',
        // is wanted.
        const std::vector<std::string> data = {host("data"), outside.string()};
        dos_set_data_dirs(&data);
        int wanted_untrusted = 0;
        for (int p = 0; p < PLACES; ++p) {
            if (!(c.present & (1u << p)))
                continue;
            std::string file = place_file(static_cast<Place>(p));
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            std::ofstream(file) << "; place " << NAME[p] << "\n*SORT " << LETTER[p] << "\n";
            if (c.untrusted & (1u << p)) {
                trust_hook_deny(file);
                ++wanted_untrusted;
            }
        }
        // Clears the sort key, so a letter seen afterwards can only come from this read and not
        // from the previous case.
        settings = Settings{};
        captured = ProfileCapture{};
        int r = prof_read(PROF_FORCE | PROF_STARTUP, 0, nullptr);
        int not_trusted = 0;
        // Stepping at by one after a hit keeps find from returning the same hit again.
        for (size_t at = 0; (at = captured.console.find("not trusted", at)) != std::string::npos; ++at)
            ++not_trusted;
        // Every file passed over is named by its own host path, not a later one's.
        for (int p = 0; p < PLACES; ++p) {
            if (!(c.untrusted & c.present & (1u << p)))
                continue;
            std::string shown = place_file(static_cast<Place>(p));
            if (p != DATA_OUTSIDE) {
                // Turns the host path into the form the warning shows: the root is cut off and the
                // slashes are turned, so xdg1/mervo/MERVO.PRO under the root becomes
                // C:\xdg1\mervo\MERVO.PRO. The file outside the drive keeps its host path.
                shown = "C:" + shown.substr(root.size());
                for (char &ch : shown)
                    if (ch == '/')
                        ch = '\\';
            }
            EXPECT_NE(captured.console.find("<" + shown + ">"), std::string::npos) << captured.console;
        }
        // Comparing the count as well catches a file reported twice or a warning about a file that
        // was not denied.
        EXPECT_EQ(not_trusted, wanted_untrusted) << captured.console;
        if (c.wanted) {
            EXPECT_EQ(settings.sort_key[0], c.wanted);
            EXPECT_EQ(captured.console.find("not found"), std::string::npos) << captured.console;
            EXPECT_EQ(r, 0);
        } else {
            // Reached with no file at all and also when the only file is denied; in the second
            // case both warnings appear.
            EXPECT_EQ(r, 1);
            EXPECT_NE(captured.console.find("WARNING ERROR: MERVO.PRO not found!"), std::string::npos);
        }
    }
}

TEST_F(ProfileSearchTest, CommandLineSettingsApplyOverTheShippedProfile)
{
    make_dir("data");
    make_file("data/MERVO.PRO", "*SORT E\n");
    const std::vector<std::string> data = {host("data")};
    dos_set_data_dirs(&data);
    std::string a0 = "mervo", a1 = "/*SORT=D";
    char *argv[] = {a0.data(), a1.data(), nullptr};
    EXPECT_EQ(prof_read(PROF_FORCE | PROF_STARTUP, 2, argv), 0) << captured.console;
    // The file says E and the argument D, so D shows that the command line is applied after the
    // file, also when the file comes from a data directory.
    EXPECT_EQ(settings.sort_key[0], 'D');
    EXPECT_EQ(captured.console, "");
}

// The profile of the source tree, as installed, read at start-up and again by RF.
TEST_F(ProfileSearchTest, ShippedProfileReadsWithoutWarnings)
{
    std::ifstream in(std::string(MERVO_TEST_SOURCE_DIR) + "/share/mervo/MERVO.PRO");
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    make_dir("data");
    make_file("data/MERVO.PRO", text.str());
    const std::vector<std::string> data = {host("data")};
    dos_set_data_dirs(&data);
    EXPECT_EQ(prof_read(PROF_FORCE | PROF_STARTUP, 0, nullptr), 0);
    EXPECT_EQ(captured.console, "");
    EXPECT_EQ(captured.keys_taken, 0);
    // Without PROF_STARTUP the warnings go to pauses instead of the console, hence the different
    // check that follows.
    EXPECT_EQ(prof_read(PROF_FORCE, 0, nullptr), 0);
    EXPECT_TRUE(captured.pauses.empty()) << captured.pauses[0];

    // The keys a new user reaches first, with labels that fill the label line's fields.
    struct KeyCase {
        // Mode 0 holds the plain *PFKEYS lines, other modes those with a suffix. Slots run twelve
        // to a group: 1 to 12 plain, then S, C and A, so S2 is 12 + 2 = 14 and A1 is 36 + 1 = 37.
        int mode, slot;
        const char *label;
    };
    static const KeyCase keys[] = {
        {0, 1, "HLP"}, {0, 3, "VW"}, {0, 4, "EDT"}, {0, 5, "CPY"}, {0, 6, "MOV"},
        {0, 7, "MKD"}, {0, 8, "DEL"}, {0, 9, "TRE"}, {0, 10, "CMD"}, {0, 13, "SH"},
        {0, 14, "RF"}, {0, 15, "FND"}, {0, 37, "END"}, {2, 1, "HLP"}, {1, 37, "END"},
        {0, 11, "OUT"}, {0, 12, "MNU"}, {0, 21, "HID"}, {0, 18, "DAT"}, {0, 19, "SIZ"},
    };
    for (const KeyCase &k : keys) {
        const PfKeySlot *s = pf_slot(k.mode, k.slot);
        // Stops the test here, because the next line reads through the pointer.
        ASSERT_NE(s, nullptr) << "mode " << k.mode << " slot " << k.slot;
        EXPECT_STREQ(s->label, k.label) << "mode " << k.mode << " slot " << k.slot;
    }
    EXPECT_NE(std::string(pf_slot(0, 3)->text).find("$${PAGER:-less}"), std::string::npos);
    EXPECT_NE(std::string(pf_slot(0, 4)->text).find("$${EDITOR:-vi}"), std::string::npos);
    // The commands behind the keys of the output screen, the menu, hidden files, sorting and
    // the file dialogs.
    struct TextCase {
        int slot;
        const char *text;
    };
    static const TextCase texts[] = {
        {11, "/OUT"}, {12, "/MENU"}, {21, "/HIDDEN"}, {18, "/SD"}, {19, "/SB"},
        {5, "/COPY"}, {6, "/MOVE"}, {7, "/MKDIR"}, {8, "/ERASE"},
    };
    for (const TextCase &t : texts)
        EXPECT_EQ(pf_slot(0, t.slot)->text, t.text) << "slot " << t.slot;
    EXPECT_FALSE(pf.execute_rules[0].empty());
}

} // namespace
