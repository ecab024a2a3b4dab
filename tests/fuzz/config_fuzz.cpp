// Fuzz target of the configuration loader: any bytes as a MERVO.CNF image are decoded, and
// whatever decodes must encode back to the same image. Built with MERVO_LIBFUZZER it is a
// libFuzzer target; otherwise a test runs it briefly.
#include "app/config.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

int config_fuzz_one(const uint8_t *data, size_t size)
{
    CnfData d;
    if (cnf_decode(data, size, d)) {
        uint8_t image[CNF_SIZE];
        cnf_encode(d, image);
        if (std::memcmp(image, data, CNF_SIZE) != 0)
            std::abort();
    }
    cnf_checksum(data, size);
    return 0;
}

#ifdef MERVO_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return config_fuzz_one(data, size);
}
#else
#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(ConfigFuzz, LoaderSurvivesRandomAndMutatedImages)
{
    std::mt19937 rng(777);
    CnfData seed;
    for (size_t i = 0; i < CNF_KEY_COUNT; ++i)
        seed.keys[i] = static_cast<uint16_t>(i % 30);
    uint8_t valid[CNF_SIZE];
    cnf_encode(seed, valid);
    int decoded = 0;
    for (int i = 0; i < 4000; ++i) {
        std::vector<uint8_t> input;
        if (i % 2 == 0) {
            input.assign(valid, valid + CNF_SIZE);
            // Mutations that keep the checksum right half of the time.
            size_t pos = 4 + rng() % (CNF_SIZE - 4);
            uint8_t old = input[pos];
            input[pos] = static_cast<uint8_t>(rng());
            if (i % 4 == 0) {
                uint32_t sum = cnf_checksum(input.data(), input.size());
                for (int b = 0; b < 4; ++b)
                    input[b] = static_cast<uint8_t>(sum >> (8 * b));
            } else if (input[pos] == old) {
                input[pos] ^= 1;
            }
            input.resize(rng() % 8 == 0 ? rng() % (CNF_SIZE + 40) : input.size());
        } else {
            input.resize(rng() % (CNF_SIZE + 100));
            for (auto &b : input)
                b = static_cast<uint8_t>(rng());
        }
        config_fuzz_one(input.data(), input.size());
        CnfData d;
        decoded += cnf_decode(input.data(), input.size(), d) ? 1 : 0;
    }
    EXPECT_GT(decoded, 500);
}
#endif
