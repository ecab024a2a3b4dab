// Fuzz target of the profile line parser: every byte string, split into lines, goes
// through prof_apply in start-up and later-read mode and through the key definition parser.
// Built with MERVO_LIBFUZZER it is a libFuzzer target; otherwise a test runs it briefly.
#include "app/profile.h"
#include "base/settings.h"
#include "commands/pfkeys.h"

#include <cstddef>
#include <cstdint>
#include <string>

static void quiet_console(const char *, size_t) {}
static void quiet_pause(const char *) {}
static int quiet_key() { return ' '; }

int profile_fuzz_one(const uint8_t *data, size_t size)
{
    prof_hooks.console = quiet_console;
    prof_hooks.pause = quiet_pause;
    prof_hooks.key = quiet_key;
    std::string all(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    int n = 0;
    while (start <= all.size()) {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        // The reader never hands over a NUL inside a line: C strings end there.
        line = line.c_str();
        int flags = (n++ & 1) ? 0 : PROF_STARTUP;
        prof_apply(flags, ("*" + line).c_str());
        prof_apply(flags, line.c_str());
        static_cast<void>(pf_define(n % PF_MODES, line.c_str())); // the fuzzer looks for crashes only
        start = end + 1;
    }
    return 0;
}

#ifdef MERVO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return profile_fuzz_one(data, size);
}
#else
#include "app/profile_fixture.h"

#include <random>

using ProfileFuzz = ProfileTest;

// Keyword lines to mutate: every keyword with a typical value.
static const char *const SEEDS[] = {
    "ALLATTR ON", "BUFSIZE 4096", "CMD-DEFAULT /P", "DIRATTR RHSDA", "DISABLE COPY",
    "ENTRIES 900", "EXECUTE-ARC *.X E", "EXECUTE *.TXT E /", "HOTKEY ALT CONTROL",
    "KEYWAIT 5", "SLEEP 200", "LINEEND !", "LOGO OFF", "MOUSE DISABLE", "PATHSZ 300",
    "PFKEYS c5 (ED) EDIT /", "PFKEYS-ZOO S12 X", "PFREF ON", "RETRACE OFF", "SORT N-",
    "TREE ON", "UPPERCASE OFF", "VGAMODE \"80x50\" \"F.FNT\"", "PFKEYS 7 (AB",
};

TEST_F(ProfileFuzz, LineParserSurvivesRandomAndMutatedInput)
{
    std::mt19937 rng(12345);
    for (int i = 0; i < 3000; ++i) {
        std::string input;
        if (i % 2 == 0) {
            input = SEEDS[rng() % (sizeof SEEDS / sizeof SEEDS[0])];
            int edits = 1 + static_cast<int>(rng() % 6);
            for (int e = 0; e < edits; ++e) {
                size_t pos = input.empty() ? 0 : rng() % (input.size() + 1);
                switch (rng() % 4) {
                case 0: input.insert(pos, 1, static_cast<char>(rng())); break;
                case 1: if (pos < input.size()) input.erase(pos, 1); break;
                case 2: if (pos < input.size()) input[pos] = static_cast<char>(rng()); break;
                default: input.insert(pos, std::string(rng() % 600, static_cast<char>('"' + rng() % 8))); break;
                }
            }
        } else {
            size_t len = rng() % 700;
            for (size_t k = 0; k < len; ++k)
                input += static_cast<char>(rng());
        }
        profile_fuzz_one(reinterpret_cast<const uint8_t *>(input.data()), input.size());
    }
    EXPECT_GE(settings.entries, 500);
    EXPECT_LE(settings.entries, 32000);
    EXPECT_GE(settings.sleep_ms, 100);
}
#endif
