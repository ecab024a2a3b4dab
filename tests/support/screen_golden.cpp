// Golden file comparison.
#include "support/screen_golden.h"

#include "platform/headless/screen.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

::testing::AssertionResult text_matches_golden(const std::string &name, const std::string &actual)
{
    // The path starts from the compiled-in source directory, and a slash in `name` selects a
    // subdirectory below tests/golden.
    std::string path = std::string(MERVO_TEST_SOURCE_DIR) + "/tests/golden/" + name + ".txt";
    const char *update = std::getenv("MERVO_UPDATE_GOLDEN");
    // Only the first character is looked at: "1" and "10" both rewrite the file, while "0", an
    // empty value or an unset variable compare.
    if (update && *update == '1') {
        std::ofstream out(path, std::ios::binary);
        out << actual;
        return ::testing::AssertionSuccess() << "written " << path;
    }
    // Binary mode leaves line ends untranslated, so the comparison below is byte for byte and a
    // trailing blank or newline counts as a difference.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure() << "no golden file " << path << "; the text is:\n"
                                             << actual;
    std::stringstream ss;
    ss << in.rdbuf();
    if (ss.str() == actual)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "text differs from " << path << "\n--- expected\n"
                                         << ss.str() << "--- actual\n" << actual;
}

::testing::AssertionResult screen_matches_golden(const std::string &name, bool attributes)
{
    return text_matches_golden(name, headless_screen_dump(attributes));
}
