// The record of a change of the active floppy, kept in the PC's recovery
// folder beside the copies of the floppies the change overwrites, from
// before its first write until the drive holds the change (or its undo) and
// has been flushed. A job that dies mid-way leaves the record behind, and
// the next opening of the drive finds it by the drive's letter.
//
// A record is applied only to the drive it was made on: one of the same
// size and sector size, whose table is the same but for its active floppy
// (which names the floppy the change came from or went to), and whose
// written slots hold, block by block, the floppies the change moved. A
// drive that differs in any of these is another drive (or a drive changed
// since by something else), and the record is left alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zonemap.h"

namespace zonemap_internal {

struct ExchangeRecord {
    struct Slot {
        int index = 0;             // the table entry whose slot it is
        int floppy = 0;            // the floppy it held before the change
        unsigned long long offset = 0;  // its byte offset on the drive (from the table; not stored)
        std::string copy;          // that floppy's copy in the recovery folder (a name there); "" while unwritten
        uint32_t crc = 0;          // CRC-32 of the copy
    };
    char letter = 0;                 // the drive
    unsigned sector_size = 0;        // bytes per sector of the drive
    unsigned long long sectors = 0;  // the drive's size in sectors
    uint32_t table_crc = 0;          // CRC-32 of the table, its active floppy taken as 0
    int from = 0;                    // the active floppy before the change
    int to = -1;                     // the active floppy after it; -1 for an exchange of two slots alone
    unsigned bytes = 0;              // a floppy's size in bytes
    std::vector<Slot> slots;         // every slot the change writes
    std::string folder;              // the recovery folder; "" until the record is first saved
    std::string path;                // the record's own file there
};

// Where an exchange of slot 0 with floppy index's slot reads and writes: the
// floppy's byte size and the slot's byte offset. False when index is outside
// the table, or when the table is not sound for it: the floppy differs in
// size from floppy 0, does not fit one transfer, overlaps slot 0 or does not
// lie wholly before the table.
bool exchange_span(MyPartitionTable& pt, const PartitionTableBlock& table, int index, unsigned& n,
                   unsigned long long& offset);

// The floppy whose data lies in slot while floppy active is active.
int floppy_in_slot(int slot, uint32_t active);

// CRC-32 of count bytes.
uint32_t crc_of(const void* data, size_t count);

// The record of a change of the open drive from floppy from to floppy to
// (-1: an exchange of two slots alone) that writes the slots of the given
// table entries, each holding what active floppy from places there.
ExchangeRecord new_record(MyPartitionTable& pt, int from, int to, unsigned bytes, const std::vector<int>& slots);

// Saves the record in the recovery folder, or saves it anew over its last
// form. False, with why, when it cannot be.
bool save_record(ExchangeRecord& record, std::string& why);

// Removes the record's file and then the copies it names.
void drop_record(const ExchangeRecord& record);

// Finishes or undoes every change of the active floppy that an earlier job
// (or an earlier change of this one, whose undo failed) left unfinished on
// the drive opened as letter, before the drive is used or changed again: the table decides, as the last write of a change: a table that
// names the floppy the change went to has it finished, any other has it
// undone, from the copies. Says what it did in one line, and keeps that
// line for ExchangeRepairNote. False, with the line, when it cannot be done
// (the drive may only be read, another program is using it, a slot holds
// data the change never moved, a write fails): the drive is then not to be
// used.
bool settle_unfinished_exchanges(MyPartitionTable& pt, char letter);

// Clears the line ExchangeRepairNote gives, as each opening begins.
void clear_repair_note();

}  // namespace zonemap_internal
