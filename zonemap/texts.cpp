// Number and size texts, and the decipher routine for the programs' stored
// texts.
#include <iomanip>
#include <sstream>

#include "zonemap.h"

// Rounds down: 12308 bytes at 512 bytes per sector gives 24.
unsigned long long bytes_to_sect(unsigned long long bytes, unsigned int sector_size) {
    return bytes / sector_size;
}

namespace {

std::ios_base& base_of(std::ios_base& s, unsigned int base) {
    // Any base other than 8 or 16 is read and written as decimal.
    if (base == 8) return std::oct(s);
    if (base == 16) return std::hex(s);
    return std::dec(s);
}

}  // namespace

unsigned long long StrToU64(std::string text, unsigned int base) {
    std::istringstream in(text);
    base_of(in, base);
    // No number gives 0; a number too large for 64 bits gives the largest value.
    unsigned long long value = 0;
    in >> value;
    return value;
}

std::string U64ToStr(unsigned long long value, unsigned int base) {
    std::ostringstream out;
    base_of(out, base);
    out << value;
    return out.str();
}

std::string size_str(unsigned long long count, int unit) {
    // With unit 512, count is in sectors: each scale becomes a sector count, and the largest one
    // that count exceeds is chosen.
    const unsigned long long u = static_cast<unsigned long long>(static_cast<long long>(unit));
    struct Scale {
        unsigned long long bytes;
        const char* suffix;
    };
    static const Scale scales[] = {
        {1ull << 50, " PB"}, {1ull << 40, " TB"}, {1ull << 30, " GB"}, {1ull << 20, " MB"}, {1ull << 10, " KB"},
    };
    unsigned long long divisor = 0;
    const char* suffix = nullptr;
    if (u != 0) {
        for (const Scale& scale : scales) {
            // The test is strict: 2048 sectors of 512 bytes is exactly 2^20 / 512, which fails the
            // MB test and gives "1024 KB", while 4096 sectors give "2 MB".
            if (scale.bytes / u < count) {
                divisor = scale.bytes / u;
                suffix = scale.suffix;
                break;
            }
        }
        if (!suffix && count > u) {
            divisor = u;
            suffix = " bytes";
        }
    }
    if (count == 0) return "0 KB";
    // A unit of 0 finds no scale, so any count but 0 gives "[error]".
    if (divisor == 0) return "[error]";
    std::ostringstream out;
    out << std::setprecision(4) << static_cast<long double>(count) / static_cast<long double>(divisor) << suffix;
    return out.str();
}

void decipher_block(unsigned int rounds, uint32_t v[2], const unsigned int key[4]) {
    const uint32_t delta = 0x9E3779B9u;
    uint32_t v0 = v[0], v1 = v[1];
    // sum starts at the value the enciphering ends with (wrapping in 32 bits) and steps back by
    // delta, so the rounds are undone in reverse order.
    uint32_t sum = delta * rounds;
    for (unsigned int i = 0; i < rounds; ++i) {
        // v1 is undone before v0 in each round, the reverse of enciphering; its key word comes
        // from bits 11 and 12 of sum, and v0's from the low two bits.
        v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        sum -= delta;
        v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

void Decrypt(const unsigned char* data, int length, const unsigned int* key) {
    if (length <= 0) return;
    // The caller hands over its own buffer to be deciphered in place.
    unsigned char* bytes = const_cast<unsigned char*>(data);
    // A length of 10 gives 2 blocks.
    int blocks = length / 8 + (length % 8 != 0 ? 1 : 0);
    for (int b = 0; b < blocks; ++b) {
        unsigned char* p = bytes + 8 * b;
        uint32_t v[2];
        // Each 32-bit word is built little-endian: byte 0 is the low byte of v[0], and byte 4 the
        // low byte of v[1].
        for (int w = 0; w < 2; ++w)
            v[w] = uint32_t(p[4 * w]) | uint32_t(p[4 * w + 1]) << 8 | uint32_t(p[4 * w + 2]) << 16 |
                   uint32_t(p[4 * w + 3]) << 24;
        decipher_block(32, v, key);
        for (int w = 0; w < 2; ++w)
            for (int i = 0; i < 4; ++i) p[4 * w + i] = static_cast<unsigned char>(v[w] >> (8 * i));
    }
}
