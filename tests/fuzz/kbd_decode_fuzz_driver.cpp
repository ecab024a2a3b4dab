// Runs the key decoder's fuzz target without libFuzzer: deterministic pseudo-random byte
// strings biased towards escape sequences, and every prefix of known sequences. Each input
// is copied into a buffer of exactly its size, so the sanitizers catch any read past it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

void run(const std::string &input)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[input.size() ? input.size() : 1]);
    std::memcpy(exact.get(), input.data(), input.size());
    LLVMFuzzerTestOneInput(exact.get(), input.size());
}

} // namespace

int main()
{
    static const char *known[] = {
        "\x1b[1;5A", "\x1b[15;2~", "\x1bOP", "\x1b[[A", "\x1b[<0;10;5M", "\x1b[<35;3;4m",
        "\x1b[M !!", "\x1b[200~a\r\nb\x1b[201~", "\x1b[97:65;2u", "\x1b[57441;1:3u",
        "\x1b[?15u", "\x1b[?62;22c", "\x1b\x1b[A", "\xe2\x94\x80", "\xf0\x9f\x98\x80",
        "\x1b[2$", "\x1b[11^", "\x1bO5A", "\x1b[13;3u",
    };
    size_t runs = 0;
    for (const char *k : known) {
        std::string s = k;
        for (size_t n = 0; n <= s.size(); ++n) {
            run(s.substr(0, n));
            std::string led(1, static_cast<char>(n));
            led.append(s, 0, n);
            run(led);
            runs += 2;
        }
    }
    // Bytes drawn mostly from the alphabet of sequences, so the parsers go deep.
    static const char alphabet[] = "\x1b[O;:<?~uMm0123456789ABCDHFPQRSZ$^@\r\n\t\x7f\xc3\xa9\xe2";
    uint32_t x = 0x12345678;
    auto next = [&x]() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    for (int i = 0; i < 5000; ++i) {
        size_t len = next() % 48;
        std::string s;
        for (size_t j = 0; j < len; ++j) {
            uint32_t r = next();
            if (r % 4 == 0)
                s += static_cast<char>(r >> 8);
            else
                s += alphabet[(r >> 8) % (sizeof alphabet - 1)];
        }
        run(s);
        ++runs;
    }
    std::printf("kbd_decode_fuzz: %zu inputs decoded\n", runs);
    return 0;
}
