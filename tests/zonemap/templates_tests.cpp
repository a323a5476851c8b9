// The ten boot-sector templates, byte for byte.
#include <cstdio>
#include <string>

#include "zonemap_test_util.h"

namespace {

std::string hex(const uint8_t* p, size_t n) {
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", p[i]);
        out += two;
    }
    return out;
}

}  // namespace

TEST(SectsFloppy, EveryRowByteForByte) {
    // Bytes 11 to 38 of each row: the BPB from BPB_BytsPerSec to BS_BootSig.
    const char* bpb[SECTS_FLOPPY_COUNT] = {
        "00020101000240004001fe0100080001000000000000000000000029",  // 160 KB
        "00020101000240006801fc0200090001000000000000000000000029",  // 180 KB
        "8000040100024400d207fe06001a0001000300000000000000000029",  // 250 KB: 128-byte sectors, 3 hidden
        "00020201000270008002ff0100080002000000000000000000000029",  // 320 KB
        "0002020100027000d002fd0200080002000000000000000000000029",  // 360 KB: 8 sectors per track, not 9
        "8000040100024400a40ffd06001a0002000000000000000000000029",  // 500 KB: 128-byte sectors
        "0002020100027000a005f90300090002000000000000000000000029",  // 720 KB
        "000201010002e0006009f907000f0002000000000000000000000029",  // 1.2 MB
        "000201010002e000400bf00900120002000000000000000000000029",  // 1.44 MB
        "000202010002f0008016f90900240002000000000000000000000029",  // 2.88 MB: media 0xF9, not 0xF0
    };
    const std::string head = "eb5890" + std::string(16, '0');  // jump, empty OEM name
    // Empty serial and label, then "FAT12", two blanks and a zero byte.
    const std::string tail = std::string(30, '0') + "4641543132202000";
    for (int row = 0; row < SECTS_FLOPPY_COUNT; ++row) {
        const uint8_t* b = sects_floppy[row].bytes;
        EXPECT_EQ(head + bpb[row] + tail, hex(b, 62)) << "row " << row;
        EXPECT_EQ(std::string(900, '0'), hex(b + 62, 450)) << "row " << row << ": no boot code, no signature";
    }
}
