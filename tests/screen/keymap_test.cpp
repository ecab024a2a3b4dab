// The key-function table, the default key map, binding and unbinding, and the number form
// of the configuration file.
#include "screen/keymap.h"

#include "platform/utext.h"
#include "screen/keyboard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the table of key functions and the global map from key codes to its rows, where row 0
// means unbound. Codes run from -132 to 127, and the number form stores code c at index c + 132.
// Tests bind, unbind, look up and convert keys on that shared map, so the fixture resets it before
// and after each one.
class KeyMapTest : public ::testing::Test {
protected:
    void SetUp() override { keymap_reset(); }
    void TearDown() override { keymap_reset(); }
};

} // namespace

TEST_F(KeyMapTest, FunctionNamesAreNineteenCharactersAsShown)
{
    // Stops the test if the table has another size, before the fixed rows up to 27 are read.
    ASSERT_EQ(KEY_FUNCTION_COUNT, 28);
    // Width is counted in columns, not bytes: the Enter row is 19 wide but takes 25 bytes in
    // UTF-8, as each of its three symbols needs 3.
    for (int f = 0; f < KEY_FUNCTION_COUNT; ++f)
        EXPECT_EQ(utext_width(keymap.key_functions[f].name), KEY_NAME_LEN) << "row " << f;
    EXPECT_STREQ(keymap.key_functions[0].name, "[UNSET KEYSTROKE]  ");
    EXPECT_STREQ(keymap.key_functions[1].name, "Enter ◄─┘          ");
    EXPECT_STREQ(keymap.key_functions[16].name, "Set Colors         ");
    EXPECT_STREQ(keymap.key_functions[27].name, "Toggle Flush       ");
}

TEST_F(KeyMapTest, DefaultMapBindsExactlyTheDefaultKeys)
{
    static const struct { int code; int function; } bound[] = {
        {13, 1}, {-80, 2}, {-72, 3}, {-81, 4}, {-73, 5}, {-75, 6}, {-77, 7}, {8, 8}, {96, 9},
        {27, 10}, {-83, 11}, {-82, 12}, {-117, 13}, {-79, 14}, {-71, 15}, {-46, 16}, {-31, 17},
        {9, 18}, {-15, 19}, {-132, 20}, {-118, 21}, {-37, 22}, {-18, 23}, {-20, 24}, {-45, 25},
        {-30, 26}, {-33, 27},
    };
    // Counting over the whole map shows that nothing beyond the 27 listed keys is bound; the list
    // alone could not.
    int count = 0;
    for (int code = KEYMAP_FIRST; code <= KEYMAP_LAST; ++code)
        if (keymap_function(code) != 0)
            ++count;
    EXPECT_EQ(count, 27);
    for (const auto &b : bound) {
        EXPECT_EQ(keymap_function(b.code), b.function) << "code " << b.code;
        EXPECT_EQ(keymap.key_functions[b.function].default_key, b.code) << "function " << b.function;
    }
}

TEST_F(KeyMapTest, CodesOutsideTheMapCannotBeBound)
{
    // -133 and 128 lie one step outside either end. Reading such a code gives 0 or a null
    // operation instead of indexing past the map.
    static const int codes[] = {-133, 128, 255, -200, 1000, -32768};
    for (int code : codes) {
        EXPECT_EQ(keymap_set(code, 3), -1) << code;
        EXPECT_EQ(keymap_function(code), 0) << code;
        EXPECT_EQ(keymap_lookup(code), nullptr) << code;
    }
    EXPECT_EQ(keymap_set('a', 28), -1);
    EXPECT_EQ(keymap_set('a', -1), -1);
    EXPECT_EQ(keymap_function('a'), 0);
}

TEST_F(KeyMapTest, SeveralKeysShareAFunctionAndRowZeroUnbinds)
{
    // Adding a key does not displace the function's earlier ones, so KEY_DOWN still gives 2.
    EXPECT_EQ(keymap_set('j', 2), 0);
    EXPECT_EQ(keymap_function('j'), 2);
    EXPECT_EQ(keymap_function(KEY_DOWN), 2);
    EXPECT_EQ(keymap_set('j', 0), 0);
    EXPECT_EQ(keymap_function('j'), 0);
    keymap_clear(KEY_DOWN);
    EXPECT_EQ(keymap_function(KEY_DOWN), 0);
    EXPECT_EQ(keymap_function(KEYMAP_FIRST), 20); // the first code is Ctrl+PgUp
}

static int operation_called = 0;
// Returns 1 on its first call, so a result of 1 also proves that the lookup itself did not run it.
static ListCode fake_operation() { return static_cast<ListCode>(++operation_called); }

TEST_F(KeyMapTest, LookupGivesTheBoundOperation)
{
    // The list view registers the real operations; this test sets its own for its run.
    operation_called = 0;
    KeyFunction &up = keymap.key_functions[key_fn_index(KeyFn::PAGE_UP)];
    KeyFunction &down = keymap.key_functions[key_fn_index(KeyFn::PAGE_DOWN)];
    KeyOperation saved_up = up.operation;
    KeyOperation saved_down = down.operation;
    up.operation = fake_operation;
    down.operation = nullptr;
    KeyOperation op = keymap_lookup(KEY_PGUP);
    EXPECT_EQ(keymap_lookup(KEY_PGDN), nullptr); // bound to a function without operation
    EXPECT_EQ(keymap_lookup('q'), nullptr);
    // Put back before the ASSERT below, which leaves the test on failure and would keep the fake
    // in the shared table.
    up.operation = saved_up;
    down.operation = saved_down;
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(static_cast<int>(op()), 1);
}

TEST_F(KeyMapTest, NumberFormRoundTrips)
{
    ASSERT_EQ(keymap_set('j', 2), 0);
    ASSERT_EQ(keymap_set(-132, 0), 0);
    ASSERT_EQ(keymap_set(127, 27), 0);
    uint16_t numbers[KEYMAP_SIZE];
    keymap_to_numbers(numbers);
    EXPECT_EQ(numbers[0], 0);          // code -132 unbound now
    EXPECT_EQ(numbers[132 + 13], 1);   // Enter
    EXPECT_EQ(numbers[132 + 'j'], 2);
    // The last index is 127 + 132 = 259, so both ends of the map are covered.
    EXPECT_EQ(numbers[KEYMAP_SIZE - 1], 27);
    // Back to the defaults first; otherwise the comparison would pass even if loading did nothing.
    keymap_reset();
    keymap_from_numbers(numbers);
    uint16_t again[KEYMAP_SIZE];
    keymap_to_numbers(again);
    EXPECT_EQ(std::memcmp(numbers, again, sizeof numbers), 0);
}

TEST_F(KeyMapTest, StoredNumbersOutsideTheTableLeaveKeysUnbound)
{
    // 28 is the first number past the table's last row, 27.
    static const uint16_t bad[] = {28, 0xFFFF, 100, 0};
    for (uint16_t n : bad) {
        uint16_t numbers[KEYMAP_SIZE] = {};
        numbers[132 + 13] = n;
        // A valid entry beside the bad one: a wrong number costs only its own key, not the whole
        // load.
        numbers[132 + 'x'] = 7;
        keymap_from_numbers(numbers);
        EXPECT_EQ(keymap_function(13), 0) << "stored " << n;
        EXPECT_EQ(keymap_function('x'), 7) << "stored " << n;
        // Loading replaces the map rather than merging: the zero stored for KEY_DOWN removes its
        // default binding.
        EXPECT_EQ(keymap_function(KEY_DOWN), 0) << "stored " << n;
    }
}
