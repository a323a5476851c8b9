// Making a floppy active: the swaps, their transfers, and failures that must
// leave every floppy where the stored table names it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "zonemap_test_util.h"

using fixtures::DriveFolder;
namespace seam = diskio_test;

namespace {

constexpr unsigned long long kFloppy = 1474560;       // 1.44M floppies
constexpr unsigned long long kSlot = 3072 * 512;      // in 1.5 MiB slots
constexpr unsigned long long kGap = kSlot - kFloppy;  // never written
constexpr int kFloppies = 6;

// A prepared drive of six floppies, each slot's floppy and gap filled with
// a pattern of its own.
struct Drive {
    DriveFolder folder;
    InspectTable pt;
    std::string image;

    Drive() {
        image = prepare_drive(folder, pt, kFloppies, kFloppy);
        for (int i = 0; i < kFloppies; ++i) {
            fixtures::write_bytes(image, i * kSlot, floppy_data(i));
            fixtures::write_bytes(image, i * kSlot + kFloppy, fixtures::pattern(kGap, 200 + i));
        }
    }
    ~Drive() {
        seam::fail_nth(0);
        seam::log_transfers(false);
        pt.CloseDisk();
    }

    static std::vector<uint8_t> floppy_data(int floppy) { return fixtures::pattern(kFloppy, 100 + floppy); }

    // active_entry of the table as stored on the drive.
    uint32_t stored_active() { return le32(fixtures::read_bytes(image, pt.pt_sector() * 512 + 16, 4), 0); }

    // Checks that every slot holds the floppy that active names for it and
    // that no gap was touched.
    void expect_layout(int active) {
        for (int slot = 0; slot < kFloppies; ++slot) {
            int floppy = slot == 0 ? active : slot == active ? 0 : slot;
            EXPECT_TRUE(floppy_data(floppy) == fixtures::read_bytes(image, slot * kSlot, kFloppy))
                << "slot " << slot << " should hold floppy " << floppy << " (active " << active << ")";
            EXPECT_TRUE(fixtures::pattern(kGap, 200 + slot) == fixtures::read_bytes(image, slot * kSlot + kFloppy, kGap))
                << "gap of slot " << slot;
        }
    }
};

// The transfers logged, as (kind, offset); each moves a whole floppy or the
// table at table_offset.
std::vector<std::pair<unsigned, uint64_t>> transfers_logged(uint64_t table_offset) {
    std::vector<std::pair<unsigned, uint64_t>> out;
    for (const seam::Transfer& t : seam::logged()) {
        EXPECT_EQ(t.offset == table_offset ? 12308u : kFloppy, t.count) << "at " << t.offset;
        out.emplace_back(t.op, t.offset);
    }
    return out;
}

constexpr unsigned R = seam::kRead, W = seam::kWrite;

}  // namespace

TEST(SetActiveEntry, ChangesSwapSlotZeroWithTheActiveFloppysSlot) {
    Drive d;
    const uint64_t table = d.pt.pt_sector() * 512;
    struct Step {
        const char* what;
        int index;
        std::vector<std::pair<unsigned, uint64_t>> transfers;
    } steps[] = {
        {"0 to 3: slot 0 rewritten in place, then exchanged with slot 3", 3,
         {{R, 0}, {R, 0}, {W, 0}, {W, 0}, {R, 0}, {R, 3 * kSlot}, {W, 0}, {W, 3 * kSlot}, {W, table}}},
        {"3 to 5: floppy 3 goes home, floppy 5 comes in", 5,
         {{R, 0}, {R, 3 * kSlot}, {W, 0}, {W, 3 * kSlot}, {R, 0}, {R, 5 * kSlot}, {W, 0}, {W, 5 * kSlot}, {W, table}}},
        {"5 to 5: already active, nothing read or written", 5, {}},
        {"5 to 0: every floppy back in its own slot", 0,
         {{R, 0}, {R, 5 * kSlot}, {W, 0}, {W, 5 * kSlot}, {R, 0}, {R, 0}, {W, 0}, {W, 0}, {W, table}}},
        {"0 to 1: the neighbouring slot", 1,
         {{R, 0}, {R, 0}, {W, 0}, {W, 0}, {R, 0}, {R, kSlot}, {W, 0}, {W, kSlot}, {W, table}}},
        {"1 to 5: the last floppy", 5,
         {{R, 0}, {R, kSlot}, {W, 0}, {W, kSlot}, {R, 0}, {R, 5 * kSlot}, {W, 0}, {W, 5 * kSlot}, {W, table}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        seam::log_transfers(true);
        ASSERT_TRUE(d.pt.SetActiveEntry(step.index));
        EXPECT_EQ(step.transfers, transfers_logged(table));
        EXPECT_EQ(uint32_t(step.index), d.pt.GetPartitionTable()->active_entry);
        EXPECT_EQ(uint32_t(step.index), d.stored_active());
        d.expect_layout(step.index);
    }
}

TEST(SetActiveEntry, IndexOutsideTheTableWritesNothing) {
    Drive d;
    ASSERT_TRUE(d.pt.SetActiveEntry(2));
    seam::log_transfers(true);
    for (int index : {-1, kFloppies, 1023, 1024, INT_MAX, INT_MIN}) EXPECT_FALSE(d.pt.SetActiveEntry(index)) << index;
    EXPECT_TRUE(d.pt.SetActiveEntry(2)) << "already active";
    EXPECT_EQ(0u, seam::logged().size()) << "nothing read or written, not even the table";
    EXPECT_EQ(2u, d.pt.GetPartitionTable()->active_entry);
    d.expect_layout(2);

    d.pt.CloseDisk();  // the table stays in memory, the drive is gone
    EXPECT_FALSE(d.pt.SetActiveEntry(4));
    EXPECT_FALSE(d.pt.switch_active_partition(4));
}

TEST(SetActiveEntry, FailedTransferLosesNoFloppy) {
    // Each change is nine transfers; failing each in turn must leave every
    // floppy in the slot that the table read back from the drive names, and
    // the drive ready for the same change afterwards.
    struct Change {
        int from, to;
    } changes[] = {{3, 5}, {0, 3}, {3, 0}};
    for (const Change& c : changes) {
        Drive d;
        ASSERT_TRUE(d.pt.SetActiveEntry(c.from));
        for (unsigned failing = 1; failing <= 9; ++failing) {
            SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to) + ", transfer " +
                         std::to_string(failing) + " fails");
            seam::fail_nth(failing);
            EXPECT_FALSE(d.pt.SetActiveEntry(c.to));
            EXPECT_EQ(uint32_t(c.from), d.pt.GetPartitionTable()->active_entry) << "memory agrees with the drive";
            InspectTable again;
            ASSERT_TRUE(again.OpenDisk("E"));
            EXPECT_TRUE(again.IsValidPartitionTable());
            EXPECT_EQ(uint32_t(c.from), again.GetPartitionTable()->active_entry);
            again.CloseDisk();
            d.expect_layout(c.from);
        }
        seam::fail_nth(0);
        ASSERT_TRUE(d.pt.SetActiveEntry(c.to));
        d.expect_layout(c.to);
        EXPECT_EQ(uint32_t(c.to), d.stored_active());
    }
}

TEST(SwitchActivePartition, ExchangesTwoSlotsOrLeavesBothAsTheyWere) {
    Drive d;
    seam::log_transfers(true);
    ASSERT_TRUE(d.pt.switch_active_partition(2));
    EXPECT_EQ((std::vector<std::pair<unsigned, uint64_t>>{{R, 0}, {R, 2 * kSlot}, {W, 0}, {W, 2 * kSlot}}),
              transfers_logged(d.pt.pt_sector() * 512));
    d.expect_layout(2);  // the layout of floppy 2 active, though the table was not written
    EXPECT_EQ(0u, d.stored_active());
    for (unsigned failing = 1; failing <= 4; ++failing) {
        SCOPED_TRACE("transfer " + std::to_string(failing) + " fails");
        seam::fail_nth(failing);
        EXPECT_FALSE(d.pt.switch_active_partition(2));
        d.expect_layout(2);
    }
    ASSERT_TRUE(d.pt.switch_active_partition(2));
    d.expect_layout(0);
    ASSERT_TRUE(d.pt.switch_active_partition(0)) << "slot 0 read twice and written back unchanged";
    d.expect_layout(0);
}

TEST(SetActiveEntry, HostileTableWritesNothing) {
    struct Case {
        const char* what;
        int entry;          // the entry changed
        uint32_t start;     // its start_sector (kept when 0)
        uint32_t count;     // its sector_count (kept when 0)
        uint32_t active;    // the stored active_entry
    } cases[] = {
        {"slot past the end of the drive", 4, 60000, 0, 0},
        {"slot running one sector into the table", 4, 51175 - 2880 + 1, 0, 0},
        {"slot at the 32-bit limit", 4, 0xFFFFFFFFu, 0, 0},
        {"slot overlapping slot 0", 4, 1000, 0, 0},
        {"floppy larger than floppy 0", 4, 0, 0xFFFFFFFFu, 0},
        {"every floppy larger than the drive: nothing allocated", -1, 0, 0xFFFFFFFFu, 0},
        {"stored active floppy outside the table", 0, 0, 0, 4000},
        {"stored active floppy one past the last", 0, 0, 0, kFloppies},
        {"active floppy past the end of the drive", 2, 60000, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Drive d;
        PartitionTableBlock* t = d.pt.GetPartitionTable();
        for (int i = 0; i < kFloppies; ++i) {
            if (i != c.entry && c.entry != -1) continue;
            if (c.start) t->entries[i].start_sector = c.start;
            if (c.count) t->entries[i].sector_count = c.count;
        }
        t->active_entry = c.active;
        store_and_reopen(d.pt);
        ASSERT_EQ(51175u, d.pt.pt_sector());
        seam::log_transfers(true);
        EXPECT_FALSE(d.pt.SetActiveEntry(4));
        if (c.entry == 4 || c.entry == -1) {
            EXPECT_FALSE(d.pt.switch_active_partition(4));
        }
        EXPECT_EQ(0u, seam::logged().size()) << "nothing read or written";
        EXPECT_EQ(c.active, d.stored_active());
        d.expect_layout(0);  // the data as they were filled in
    }

    // A table claiming more floppies than it has room for names none.
    Drive d;
    d.pt.GetPartitionTable()->entry_count = 5000;
    store_and_reopen(d.pt);
    seam::log_transfers(true);
    EXPECT_FALSE(d.pt.SetActiveEntry(1));
    EXPECT_FALSE(d.pt.switch_active_partition(1));
    EXPECT_EQ(0u, seam::logged().size());
}

TEST(SetActiveEntry, TableThatIsNotValidIsNotChanged) {
    Drive d;
    d.pt.GetPartitionTable()->magic = 0xAFED5EA6u;
    store_and_reopen(d.pt);
    ASSERT_FALSE(d.pt.IsValidPartitionTable());
    seam::log_transfers(true);
    EXPECT_FALSE(d.pt.SetActiveEntry(4));
    EXPECT_FALSE(d.pt.switch_active_partition(4));
    EXPECT_EQ(0u, seam::logged().size()) << "nothing read or written";
    d.expect_layout(0);
}

namespace {

namespace fs = std::filesystem;

constexpr unsigned long long kSmall = 163840;  // 160K floppies keep the many runs below quick

// A prepared drive of six small floppies, each filled with a pattern of its
// own, with floppy active made active.
struct SmallDrive {
    DriveFolder folder;
    InspectTable pt;
    std::string image;
    unsigned long long slot = 0;  // bytes per slot

    explicit SmallDrive(int active) {
        image = prepare_drive(folder, pt, kFloppies, kSmall);
        slot = slot_offset(pt, 1);
        for (int i = 0; i < kFloppies; ++i) fixtures::write_bytes(image, i * slot, data(i));
        EXPECT_TRUE(pt.SetActiveEntry(active));
    }
    ~SmallDrive() {
        seam::reset();
        pt.CloseDisk();
    }

    static std::vector<uint8_t> data(int floppy) { return fixtures::pattern(kSmall, 300 + floppy); }

    PartitionTableBlock stored() {
        PartitionTableBlock t;
        auto bytes = fixtures::read_bytes(image, pt.pt_sector() * 512, sizeof t);
        EXPECT_EQ(sizeof t, bytes.size());
        std::memcpy(&t, bytes.data(), std::min(sizeof t, bytes.size()));
        return t;
    }

    // The files of the recovery folder that end in suffix, by path: the
    // copies of floppies (".img") or the records of changes (".exchange").
    std::vector<std::string> recovery_files(const std::string& suffix = ".img") {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder.recovery(), ec)) {
            const std::string path = e.path().string();
            if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(path);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> records() { return recovery_files(".exchange"); }
    // Everything in the recovery folder.
    std::vector<std::string> anything_kept() { return recovery_files(""); }

    // Every slot holds the floppy that the stored table's active floppy
    // places there, so each floppy lies in exactly one slot.
    void expect_whole() {
        const uint32_t active = stored().active_entry;
        for (int s = 0; s < kFloppies; ++s) {
            const int floppy = s == 0 ? int(active) : uint32_t(s) == active ? 0 : s;
            EXPECT_TRUE(data(floppy) == fixtures::read_bytes(image, s * slot, kSmall))
                << "slot " << s << " should hold floppy " << floppy << " (stored active " << active << ")";
        }
    }

    // A new opening of the drive, which finishes or undoes what a change left
    // unfinished: afterwards the drive is whole, in the layout of from or to,
    // nothing is left in the recovery folder, and the opening said what it
    // did exactly when there was something to do.
    void expect_repaired_by_opening(int from, int to, bool something_to_do) {
        InspectTable next;
        std::string console = lines_of([&] { EXPECT_TRUE(next.OpenDisk("E")); });
        const std::string note = ExchangeRepairNote();
        if (something_to_do) {
            EXPECT_EQ(0u, note.find("E: a change of the active floppy from floppy " + std::to_string(from) +
                                    " to floppy " + std::to_string(to) + " was left unfinished"))
                << note;
            EXPECT_EQ(note + "\n", console) << "the line is the console's";
        } else {
            EXPECT_EQ("", note);
        }
        const uint32_t active = stored().active_entry;
        EXPECT_TRUE(active == uint32_t(from) || active == uint32_t(to)) << active;
        EXPECT_EQ(active, next.GetPartitionTable()->active_entry);
        if (!note.empty()) {
            EXPECT_NE(std::string::npos, note.find("(floppy " + std::to_string(active) + " is active)")) << note;
        }
        expect_whole();
        EXPECT_EQ(std::vector<std::string>{}, anything_kept());
        next.CloseDisk();
    }

    // After a change from `from` to `to` that returned result and printed
    // console: every floppy's data is where the stored table says, or in a
    // recovery file that the console names; the table in memory is the
    // stored one; and with no files left the drive is wholly in the old or
    // the new layout.
    void expect_nothing_lost(int from, int to, bool result, const std::string& console) {
        const PartitionTableBlock t = stored();
        EXPECT_EQ(0, std::memcmp(&t, pt.GetPartitionTable(), sizeof t)) << "memory holds the table the drive holds";
        const int active = static_cast<int>(t.active_entry);
        EXPECT_TRUE(active == from || active == to) << "stored active floppy " << active;
        if (result) {
            EXPECT_EQ(to, active);
        }

        std::vector<std::vector<uint8_t>> kept;
        for (const std::string& file : recovery_files()) {
            EXPECT_NE(std::string::npos, console.find("is kept in " + file + "\n")) << file << " named: " << console;
            kept.push_back(fixtures::read_bytes(file, 0, kSmall + 1));
            size_t at = file.rfind("-floppy");
            ASSERT_NE(std::string::npos, at) << file;
            int floppy = std::atoi(file.c_str() + at + 7);
            EXPECT_TRUE(data(floppy) == kept.back()) << file << " holds floppy " << floppy;
        }
        for (int f = 0; f < kFloppies; ++f) {
            int slot_of = f == active ? 0 : f == 0 ? active : f;
            bool in_place = data(f) == fixtures::read_bytes(image, slot_of * slot, kSmall);
            bool in_file = std::find(kept.begin(), kept.end(), data(f)) != kept.end();
            EXPECT_TRUE(in_place || in_file) << "floppy " << f << " lost (stored active " << active << ")";
            if (kept.empty()) {
                EXPECT_TRUE(in_place) << "no copy kept, so the drive must be whole: floppy " << f;
            }
        }
        if (result) {
            EXPECT_TRUE(kept.empty()) << "copies go once the change is written";
        }
        if (kept.empty() && !result) {
            EXPECT_EQ(from, active) << "undone in full";
        }
        EXPECT_EQ(kept.empty(), records().empty()) << "a record is kept exactly while copies are";
    }
};

}  // namespace

TEST(SetActiveEntry, NoSequenceOfWriteFailuresLosesAFloppy) {
    // Writes failing in each pattern, for every m: one clean error; a second
    // error during the undo; every write from the m-th on, as when the stick
    // is pulled; a torn write, whose first sector lands, alone and followed
    // by every later write failing. A change is at most five writes and its
    // undo four more.
    constexpr unsigned kWrites = 10;
    struct Pattern {
        std::string what;
        seam::Faults faults;
    };
    std::vector<Pattern> patterns;
    for (unsigned m = 1; m <= kWrites; ++m) {
        std::string at = std::to_string(m);
        patterns.push_back({"write " + at + " fails", {W, {m}, 0, 0}});
        for (unsigned m2 = m + 1; m2 <= kWrites; ++m2)
            patterns.push_back({"writes " + at + " and " + std::to_string(m2) + " fail", {W, {m, m2}, 0, 0}});
        patterns.push_back({"every write from " + at + " on fails", {W, {}, m, 0}});
        patterns.push_back({"write " + at + " is torn", {W, {m}, 0, 512}});
        patterns.push_back({"write " + at + " is torn and every later one fails", {W, {}, m, 512}});
    }
    const std::pair<int, int> changes[] = {{0, 3}, {3, 5}, {3, 0}, {1, 2}};
    for (const auto& change : changes) {
        for (const Pattern& p : patterns) {
            SCOPED_TRACE(std::to_string(change.first) + " to " + std::to_string(change.second) + ", " + p.what);
            SmallDrive d(change.first);
            seam::fail(p.faults);
            bool result = true;
            std::string console = lines_of([&] { result = d.pt.SetActiveEntry(change.second); });
            seam::reset();
            d.expect_nothing_lost(change.first, change.second, result, console);
            // What the failures left kept, the next opening puts right.
            d.expect_repaired_by_opening(change.first, change.second, !d.records().empty());
            if (HasFailure()) return;
        }
    }
}

TEST(SetActiveEntry, CopiesAreSavedBeforeAnythingIsOverwrittenAndGoAfterwards) {
    SmallDrive d(3);
    // While the change runs, each write finds the copy of what it overwrites
    // already on the PC: the seam fails every write, so none is undone and
    // the copies stay.
    seam::fail({W, {}, 1, 0});
    std::string console = lines_of([&] { EXPECT_FALSE(d.pt.SetActiveEntry(5)); });
    seam::reset();
    auto files = d.recovery_files();
    ASSERT_EQ(1u, files.size()) << "only slot 0 was to be written: it held floppy 3";
    EXPECT_NE(std::string::npos, files[0].find("/E-floppy3-")) << files[0];
    EXPECT_TRUE(SmallDrive::data(3) == fixtures::read_bytes(files[0], 0, kSmall + 1));
    auto records = d.records();
    ASSERT_EQ(1u, records.size()) << "the change's record, saved with the copy before the first write";
    EXPECT_NE(std::string::npos, records[0].find("/E-change-")) << records[0];
    EXPECT_EQ("The change of the active floppy could neither be finished nor undone: floppy 3 is kept in " +
                  files[0] + "\nThe next opening of E: finishes or undoes the change from these copies; its record is " +
                  records[0] + "\n",
              console);
    d.expect_nothing_lost(3, 5, false, console);

    // A further change first settles the one left unfinished (none of whose
    // writes reached the drive, so nothing is written back) and then goes
    // through; one that is undone in full leaves nothing behind and says
    // nothing.
    EXPECT_EQ("E: a change of the active floppy from floppy 3 to floppy 5 was left unfinished before it changed "
              "anything; nothing was left to do (floppy 3 is active)\n",
              lines_of([&] { EXPECT_TRUE(d.pt.SetActiveEntry(5)); }));
    seam::fail_nth(3, W);
    EXPECT_EQ("", lines_of([&] { EXPECT_FALSE(d.pt.SetActiveEntry(2)); }));
    EXPECT_EQ(std::vector<std::string>{}, d.anything_kept());
    d.expect_nothing_lost(5, 2, false, console);
}

TEST(SetActiveEntry, NoChangeWithoutARecoveryFolder) {
    SmallDrive d(0);
    // The user's data folder is a file: no copy can be saved, so nothing is
    // overwritten.
    std::ofstream(d.folder.data_home() + "/file") << "x";
    setenv("XDG_DATA_HOME", (d.folder.data_home() + "/file").c_str(), 1);
    seam::log_transfers(true);
    std::string console = lines_of([&] { EXPECT_FALSE(d.pt.SetActiveEntry(2)); });
    for (const seam::Transfer& t : seam::logged()) EXPECT_EQ(R, t.op) << "at " << t.offset;
    EXPECT_EQ(0u, console.find("Could not save a copy of floppy 0 before changing the active floppy: ")) << console;
    EXPECT_EQ(0u, d.stored().active_entry);
    d.expect_nothing_lost(0, 2, false, console);
    setenv("XDG_DATA_HOME", d.folder.data_home().c_str(), 1);
}

namespace {

// Runs a change from the drive's active floppy to `to` in a process of its
// own, which the seam kills at the counted write that faults name. True
// when the process was killed; false when it ran to its end.
bool change_in_killed_job(int to, const seam::Faults& faults) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/null", "w", stdout);
        InspectTable pt;
        if (!pt.OpenDisk("E")) _exit(3);
        seam::fail(faults);
        pt.SetActiveEntry(to);
        _exit(0);
    }
    int status = 0;
    EXPECT_EQ(pid, waitpid(pid, &status, 0));
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(SIGKILL, WTERMSIG(status));
        return true;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return false;
}

}  // namespace

TEST(SetActiveEntry, AJobKilledAtAnyWriteIsFinishedOrUndoneByTheNextOpening) {
    // A change is five writes (slot 0, the old active floppy's slot, slot 0,
    // the new one's slot, the table); its undo after a failed write up to
    // four more. The job dies at each of them: a write that does not happen,
    // one torn after its first sector, and one during the undo that follows
    // a failed write.
    struct Kill {
        std::string what;
        seam::Faults faults;
    };
    std::vector<Kill> kills;
    for (unsigned n = 1; n <= 6; ++n) {
        kills.push_back({"killed at write " + std::to_string(n), {W, {}, 0, 0, n}});
        kills.push_back({"killed in write " + std::to_string(n) + " after its first sector", {W, {}, 0, 512, n}});
        for (unsigned later = n + 1; later <= n + 4; ++later)
            kills.push_back({"write " + std::to_string(n) + " fails, killed at write " + std::to_string(later),
                             {W, {n}, 0, 0, later}});
    }
    const std::pair<int, int> changes[] = {{0, 3}, {3, 5}, {3, 0}};
    for (const auto& change : changes) {
        for (const Kill& k : kills) {
            SCOPED_TRACE(std::to_string(change.first) + " to " + std::to_string(change.second) + ", " + k.what);
            SmallDrive d(change.first);
            const bool killed = change_in_killed_job(change.second, k.faults);
            // Until a job opens the drive to use it, the record tells what
            // was left.
            RepairExchangesOnOpen(false);
            InspectTable look;
            ASSERT_TRUE(look.OpenDisk("E"));
            const std::vector<std::string> left = UnfinishedExchanges(look);
            look.CloseDisk();
            RepairExchangesOnOpen(true);
            EXPECT_EQ(killed ? 1u : 0u, left.size());
            if (!left.empty()) {
                EXPECT_EQ(0u, left[0].find("a change of the active floppy from floppy " +
                                           std::to_string(change.first) + " to floppy " +
                                           std::to_string(change.second) + " was left unfinished"))
                    << left[0];
            }
            d.expect_repaired_by_opening(change.first, change.second, killed);
            if (HasFailure()) return;
        }
    }
}
