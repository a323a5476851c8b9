// Build-time tool: enciphers the program's stored texts into 1024-byte
// blocks (XTEA, 32 rounds, little-endian words, NUL-padded) and writes them
// with their key as a C++ source file.
//
//   encipher_texts OUT.cpp KEY0 KEY1 KEY2 KEY3 SYMBOL=TEXTFILE...
//
// Key words are hexadecimal. A text file holds one ASCII text; one final
// newline is dropped. Exits 1 with a message on any problem.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kBlockBytes = 1024;

void encipher_block(uint32_t v[2], const uint32_t key[4]) {
    const uint32_t delta = 0x9E3779B9u;
    uint32_t v0 = v[0], v1 = v[1], sum = 0;
    for (int i = 0; i < 32; ++i) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += delta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

uint32_t load_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void store_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "encipher_texts: %s\n", why.c_str());
    std::exit(1);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    std::ostringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (text.size() >= kBlockBytes) fail(path + ": a text needs at most 1023 bytes");
    for (unsigned char c : text)
        if (c == 0 || c >= 0x80) fail(path + ": texts are plain ASCII without NUL");
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) fail("usage: encipher_texts OUT.cpp KEY0 KEY1 KEY2 KEY3 SYMBOL=TEXTFILE...");
    uint32_t key[4];
    for (int i = 0; i < 4; ++i) key[i] = static_cast<uint32_t>(std::strtoul(argv[2 + i], nullptr, 16));

    std::ostringstream out;
    out << "// Made by encipher_texts at build time; do not edit.\n#include \"StoredTexts.h\"\n\n";
    char word[16];
    out << "const unsigned int text_key[4] = {";
    for (int i = 0; i < 4; ++i) {
        std::snprintf(word, sizeof word, "0x%08Xu", static_cast<unsigned>(key[i]));
        out << (i ? ", " : "") << word;
    }
    out << "};\n";
    for (int a = 6; a < argc; ++a) {
        std::string arg = argv[a];
        size_t eq = arg.find('=');
        if (eq == std::string::npos || eq == 0) fail("expected SYMBOL=TEXTFILE, got " + arg);
        std::string text = read_text(arg.substr(eq + 1));
        std::vector<uint8_t> block(kBlockBytes, 0);
        std::copy(text.begin(), text.end(), block.begin());
        for (size_t b = 0; b < kBlockBytes; b += 8) {
            uint32_t v[2] = {load_le32(&block[b]), load_le32(&block[b + 4])};
            encipher_block(v, key);
            store_le32(&block[b], v[0]);
            store_le32(&block[b + 4], v[1]);
        }
        out << "\nconst unsigned char " << arg.substr(0, eq) << "[STORED_TEXT_BYTES] = {";
        for (size_t i = 0; i < kBlockBytes; ++i) {
            std::snprintf(word, sizeof word, "0x%02X", block[i]);
            out << (i % 16 == 0 ? "\n    " : " ") << word << ",";
        }
        out << "\n};\n";
    }
    std::ofstream file(argv[1], std::ios::binary);
    file << out.str();
    if (!file.flush()) fail(std::string("cannot write ") + argv[1]);
    return 0;
}
