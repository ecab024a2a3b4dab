// The keys of the profile shipped with the program, pressed in the running program: each
// does what its label and its comment in the profile say.
#include "support/app_fixture.h"

#include "filelist/entry.h"
#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace {

class ShippedProfileTest : public AppTest {
protected:
    bool home_on_own_drive() const override { return true; }
    void SetUp() override
    {
        AppTest::SetUp();
        std::ifstream in(std::string(MERVO_TEST_SOURCE_DIR) + "/share/mervo/MERVO.PRO");
        ASSERT_TRUE(in.good());
        std::stringstream profile;
        profile << in.rdbuf();
        std::ofstream(home + "/mervo/MERVO.PRO") << profile.str();
    }

    // The names of the listed files among `names`, in the order of the list.
    std::string order_of(const std::vector<std::string> &names) const
    {
        std::string order;
        for (int16_t i = 1; i <= entry_list.last; ++i)
            for (const std::string &n : names)
                if (entry_list.entries[i].name && strcasecmp(entry_list.entries[i].name, n.c_str()) == 0)
                    order += (order.empty() ? "" : " ") + n;
        return order;
    }
};

TEST_F(ShippedProfileTest, SortKeysListWhatTheirLabelsSay)
{
    // The larger the file, the older: each sort key must give its own order.
    const auto now = std::filesystem::file_time_type::clock::now();
    struct File {
        const char *name;
        size_t size;
        int days_old;
    } files[] = {{"mid.txt", 500, 2}, {"big.txt", 9000, 3}, {"empty.txt", 0, 1}};
    for (const File &f : files) {
        make_file(f.name, std::string(f.size, 'x'));
        std::filesystem::last_write_time(root + "/" + f.name, now - std::chrono::hours(24 * f.days_old));
    }
    start();
    const std::vector<std::string> names = {"big.txt", "mid.txt", "empty.txt"};
    struct SortCase {
        int key;
        const char *label;
        const char *order;
    } cases[] = {
        {KEY_SHIFT_F1 - 5, "Shift+F6 newest first", "empty.txt mid.txt big.txt"},
        {KEY_SHIFT_F1 - 6, "Shift+F7 largest first", "big.txt mid.txt empty.txt"},
        {KEY_SHIFT_F1 - 3, "Shift+F4 by name", "big.txt empty.txt mid.txt"},
    };
    for (const SortCase &c : cases) {
        key(c.key);
        EXPECT_EQ(order_of(names), c.order) << c.label;
    }
}

} // namespace
