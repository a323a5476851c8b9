// Size and number texts, and the XTEA decipherment.
#include <gtest/gtest.h>

#include <cstring>

#include "zonemap.h"

// Each row gives size_str's text for count units of unit bytes. The rows show bytes up to 1024, KB
// up to exactly 1 MiB, then larger units with at most three decimals. For example, 2880 × 512 =
// 1474560 bytes gives "1.406 MB".
TEST(SizeStr, Table) {
    struct Case {
        unsigned long long count;
        // Bytes per counted unit; 0 gives "[error]" unless the count is 0 as well.
        int unit;
        const char* text;
    } cases[] = {
        {2880, 512, "1.406 MB"},     {1474560, 1, "1.406 MB"},  {1440, 512, "720 KB"},
        {2400, 512, "1.172 MB"},     {2048, 512, "1024 KB"},    // exactly 1 MiB stays in KB
        {2049, 512, "1 MB"},         {0, 512, "0 KB"},          {0, 1, "0 KB"},
        {1, 1, "[error]"},           {2, 1, "2 bytes"},         {1024, 1, "1024 bytes"},
        {1025, 1, "1.001 KB"},       {1, 512, "[error]"},       {2, 512, "[error]"},
        {3, 512, "1.5 KB"},          {7831552, 512, "3.734 GB"}, {2097152, 512, "1024 MB"},
        {1ull << 52, 1, "4 PB"},     {1ull << 62, 1, "4096 PB"}, // no upper bound in petabytes
        {360, 4096, "1.406 MB"},     {100, 4096, "[error]"},    // a zero kilobyte divisor
        {5, 0, "[error]"},           {0, 0, "0 KB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, size_str(c.count, c.unit)) << "size_str(" << c.count << ", " << c.unit << ")";
}

TEST(NumberTexts, Table) {
    EXPECT_EQ("ff", U64ToStr(255, 16));
    EXPECT_EQ("10", U64ToStr(8, 8));
    EXPECT_EQ("0", U64ToStr(0, 10));
    EXPECT_EQ("18446744073709551615", U64ToStr(~0ull, 10));
    EXPECT_EQ("12", U64ToStr(12, 3));  // any other base is decimal

    struct Case {
        const char* text;
        unsigned base;
        // The rows show parsing skips leading spaces and stops at the first character invalid for
        // the base: "19" in base 8 stops at 9 and gives 1. Base 2 is read as decimal.
        unsigned long long value;
    } cases[] = {
        {"12", 10, 12}, {"ff", 16, 255}, {"abc", 10, 0}, {"42abc", 10, 42}, {"  7", 10, 7},
        {"17", 8, 15},  {"19", 8, 1},    {"", 10, 0},    {"03", 10, 3},     {"12", 2, 12},
        {"99999999999999999999", 10, ~0ull},  // too large: the largest value, never 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, StrToU64(c.text, c.base)) << "StrToU64(\"" << c.text << "\", " << c.base << ")";

    // 12308 bytes is 24 sectors of 512 with 20 bytes over, and the result does not count the 20;
    // 12820 is 25 with 20 over.
    EXPECT_EQ(24u, bytes_to_sect(12308, 512));
    EXPECT_EQ(25u, bytes_to_sect(12820, 512));
    EXPECT_EQ(3u, bytes_to_sect(12308, 4096));
}

namespace {
// The published XTEA encipherment, to check the decipherment against.
void encipher(unsigned rounds, uint32_t v[2], const unsigned key[4]) {
    // sum grows by delta each round; the key word is picked by sum's low two bits before the step
    // and by bits 11–12 after it.
    uint32_t v0 = v[0], v1 = v[1], sum = 0, delta = 0x9E3779B9;
    for (unsigned i = 0; i < rounds; ++i) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += delta;
        // v1 is updated from the new v0 and the advanced sum, so a decipherment must undo v1
        // before v0 in each round.
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}
}  // namespace

TEST(Xtea, PublishedVectors) {
    // Key 000102..0f, plaintext "ABCDEFGH", as big-endian words.
    const unsigned key[4] = {0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f};
    // The enciphered form of that block under that key; 32 rounds must give the plaintext back.
    uint32_t v[2] = {0x497df3d0, 0x72612cb5};
    decipher_block(32, v, key);
    EXPECT_EQ(0x41424344u, v[0]);
    EXPECT_EQ(0x45464748u, v[1]);
    // All-zero key and block.
    const unsigned zero[4] = {0, 0, 0, 0};
    uint32_t z[2] = {0xdee9d4d8, 0xf7131ed9};
    decipher_block(32, z, zero);
    EXPECT_EQ(0u, z[0]);
    EXPECT_EQ(0u, z[1]);
    // With zero rounds the block must come back unchanged.
    uint32_t same[2] = {1, 2};
    decipher_block(0, same, key);
    EXPECT_EQ(1u, same[0]);
    EXPECT_EQ(2u, same[1]);
}

TEST(Decrypt, DeciphersWholeLittleEndianBlocksInPlace) {
    const unsigned key[4] = {0x1234, 0xabcdef01, 7, 0xffffffff};
    // Zero-filled so the bytes after the text are known; 1024 bytes is 128 eight-byte blocks.
    unsigned char text[1024] = {};
    std::strcpy(reinterpret_cast<char*>(text), "A stored text");
    unsigned char stored[1024];
    std::memcpy(stored, text, sizeof text);
    for (int b = 0; b < 128; ++b) {
        uint32_t v[2];
        // memcpy loads each 8 bytes as two words in the host's byte order, the order Decrypt is
        // expected to read them in.
        std::memcpy(v, stored + 8 * b, 8);
        encipher(32, v, key);
        std::memcpy(stored + 8 * b, v, 8);
    }
    unsigned char work[1024];
    std::memcpy(work, stored, sizeof work);
    Decrypt(work, 1024, key);
    EXPECT_EQ(0, std::memcmp(work, text, sizeof text));

    // Length 13 deciphers two whole blocks and nothing after them.
    std::memcpy(work, stored, sizeof work);
    Decrypt(work, 13, key);
    EXPECT_EQ(0, std::memcmp(work, text, 16));
    EXPECT_EQ(0, std::memcmp(work + 16, stored + 16, 1024 - 16));

    // A zero or negative length must leave every byte as stored.
    for (int length : {0, -8}) {
        std::memcpy(work, stored, sizeof work);
        Decrypt(work, length, key);
        EXPECT_EQ(0, std::memcmp(work, stored, sizeof work)) << length;
    }
}
