// Pieces the drive object's source files share; nothing here is exported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform.h"
#include "zonemap.h"

namespace zonemap_internal {

// Writes one diagnostic line to the console (standard output unless the
// program set a sink).
inline void say(const char* line) { host::ConsoleLine(host::ConsoleKind::kDiagnostic, line); }

// Little-endian loads and stores over byte buffers.
constexpr uint16_t load16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
constexpr void store16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr void store32(uint8_t* p, uint32_t v) {
    store16(p, static_cast<uint16_t>(v));
    store16(p + 2, static_cast<uint16_t>(v >> 16));
}

// Offsets of the boot sector's fields, named as the FAT format names them.
constexpr size_t BS_jmpBoot = 0;
constexpr size_t BS_OEMName = 3;
constexpr size_t BPB_BytsPerSec = 11;
constexpr size_t BPB_SecPerClus = 13;
constexpr size_t BPB_RsvdSecCnt = 14;
constexpr size_t BPB_NumFATs = 16;
constexpr size_t BPB_RootEntCnt = 17;
constexpr size_t BPB_TotSec16 = 19;
constexpr size_t BPB_Media = 21;
constexpr size_t BPB_FATSz16 = 22;
constexpr size_t BPB_SecPerTrk = 24;
constexpr size_t BPB_NumHeads = 26;
constexpr size_t BPB_HiddSec = 28;
constexpr size_t BPB_TotSec32 = 32;
constexpr size_t BS_DrvNum = 36;
constexpr size_t BS_Reserved1 = 37;
constexpr size_t BS_BootSig = 38;
constexpr size_t BS_VolID = 39;
constexpr size_t BS_VolLab = 43;
constexpr size_t BS_FilSysType = 54;
constexpr size_t BS_Signature = 510;

// True when index names a floppy of the table: 0 to entry_count - 1, and the
// table holds no more entries than it has room for.
inline bool names_floppy(const PartitionTableBlock& table, int index) {
    return index >= 0 && table.entry_count <= MAX_PARTITION_ENTRIES &&
           static_cast<uint32_t>(index) < table.entry_count;
}

}  // namespace zonemap_internal
