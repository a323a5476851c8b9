// drives and floppies: what the host's drives are, and what a prepared
// drive's floppies hold.
#include <memory>

#include "commands.h"

namespace cli {
namespace {

// What the formatting tool shows of a drive, read without dismounting its
// volume (a listing of every drive must not unmount any of them).
struct DriveFacts {
    char letter = 0;
    bool floppy_drive = false;        // A: or B:
    std::string device;               // image file or device node
    bool opened = false;              // the device opened and has a usable sector size
    unsigned long long bytes = 0;     // size
    unsigned sector_size = 0;         // bytes per sector
    bool prepared = false;            // a valid table
    unsigned floppies = 0;            // entries of the table
    unsigned long long floppy_bytes = 0;  // size of the first floppy
    unsigned active = 0;              // active entry
};

// Fills the facts step by step and returns at the first step that fails, so every later field
// keeps its zero or false default. Floppy drives open by their letter; other drives open by the
// number that host::physical_number gives for the letter.
DriveFacts read_facts(char letter) {
    DriveFacts facts;
    facts.letter = letter;
    facts.floppy_drive = letter == 'A' || letter == 'B';
    const std::string device_path = facts.floppy_drive ? std::string("\\\\.\\") + letter + ":"
                                                       : "\\\\.\\PhysicalDrive" + std::to_string(host::physical_number(letter));
    host::Device device;
    // When the path cannot be resolved, device stays empty, but the drive is still opened below.
    if (host::resolve_device(device_path, device)) facts.device = device.path;
    MyPartitionTable drive;
    DiskIO* disk = drive.get_diskio();
    if (disk->Open(device_path.c_str()) != 0) return facts;
    facts.sector_size = disk->GetDiskGeometry()->bytes_per_sector;
    facts.bytes = disk->GetDiskGeometry()->disk_bytes;
    // A drive that opens but reports a sector size of 0 still counts as not opened, so it shows
    // "-" for its size and sector.
    facts.opened = facts.sector_size != 0;
    // Floppy drives carry no table, so their facts stop at size and sector size.
    if (!facts.opened || facts.floppy_drive) return facts;
    if (!drive.ReadTable()) return facts;
    facts.prepared = drive.IsValidPartitionTable();
    if (facts.prepared) {
        facts.floppies = drive.CountEntries();
        // Only the first entry's size is kept. 1ull widens the count before the multiply: 2880
        // sectors of 512 bytes give 1474560, and larger counts cannot overflow 32 bits. With no
        // entries the size stays 0.
        facts.floppy_bytes = facts.floppies ? 1ull * drive.GetEntry(0)->sector_count * facts.sector_size : 0;
        facts.active = drive.GetPartitionTable()->active_entry;
    }
    return facts;
}

// Resolvable A: and B: come first, then the detected USB drives. Each drive's facts are read once
// and feed both the JSON item and the table row.
void drives(Cli& cli, bool json) {
    std::vector<char> letters;
    DetectUsbDrives(letters);
    std::vector<char> all;
    for (char floppy : {'A', 'B'}) {
        host::Device device;
        if (host::resolve_device(std::string("\\\\.\\") + floppy + ":", device)) all.push_back(floppy);
    }
    all.insert(all.end(), letters.begin(), letters.end());

    Json list = Json::array();
    Table table({"DRIVE", "KIND", "SIZE", "SECTOR", "PREPARED", "FLOPPIES", "TYPE", "ACTIVE", "DEVICE"},
                {false, false, true, true, false, true, false, true, false});
    for (char letter : all) {
        const DriveFacts f = read_facts(letter);
        Json item;
        item["drive"] = DriveName(letter);
        item["kind"] = f.floppy_drive ? "floppy" : "flash";
        item["device"] = f.device;
        item["size"] = f.bytes;
        item["sector"] = f.sector_size;
        // A floppy drive's JSON item has no table fields. For a flash drive they are null without
        // a valid table; type is also null when the table has no entries.
        if (!f.floppy_drive) {
            item["prepared"] = f.prepared;
            item["floppies"] = f.prepared ? Json(f.floppies) : Json();
            item["type"] = f.prepared && f.floppies ? Json(FloppyType(f.floppy_bytes)) : Json();
            item["active"] = f.prepared ? Json(f.active) : Json();
        }
        list.push_back(item);
        // A drive that cannot be opened is reported, yet it is still listed and the loop goes on.
        if (!f.opened) cli.Fail(DriveName(letter), "the drive could not be opened");
        const std::string none = "-";
        table.Add({DriveName(letter), f.floppy_drive ? "floppy" : "flash",
                   f.opened ? SizeText(f.bytes) : none, f.opened ? std::to_string(f.sector_size) : none,
                   f.floppy_drive ? none : (f.prepared ? "yes" : "no"),
                   f.prepared ? std::to_string(f.floppies) : none,
                   f.prepared && f.floppies ? FloppyType(f.floppy_bytes) : none,
                   f.prepared ? std::to_string(f.active) : none, f.device});
    }
    if (json)
        PrintJson(Json{{"drives", list}});
    else
        table.Print();
}

// The volume label of the floppy mounted as volume: the label entry of its
// root folder, where this system's tools keep it, else the boot sector's
// label field. Empty when it has neither.
std::string volume_label(OpenDrive& drive, int floppy, const FATFS& volume) {
    FatFs& fs = drive.fs();
    // The floppy's first byte on the whole drive. Every DiskRead below takes drive offsets, so
    // each read adds this start.
    const unsigned long long start = 1ull * fs.GetEntry(floppy)->start_sector * drive.sector_size();
    auto trimmed = [](const uint8_t* field) {
        // Label fields are 11 bytes. Trailing spaces and NULs are dropped, so an all-space field
        // gives an empty string.
        std::string text(reinterpret_cast<const char*>(field), 11);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
        return text;
    };
    // One 512-byte buffer serves both the root-folder scan and the boot sector, so the offsets
    // assume 512-byte sectors.
    std::vector<uint8_t> sector(512);
    // The label entry, or the end of the root folder.
    auto root_label = [&](std::string& label) {
        // Root entries are 32 bytes, 16 to a sector. For example, 224 entries span 14 sectors from
        // dirbase, read one at a time.
        for (unsigned s = 0; s * 16 < volume.n_rootdir; ++s) {
            if (!fs.DiskRead(start + (1ull * volume.dirbase + s) * 512, sector.data(), 512)) return false;
            for (unsigned e = 0; e < 16; ++e) {
                const uint8_t* entry = &sector[e * 32];
                // A first byte of 0 ends the folder, so nothing after it is read.
                if (entry[0] == 0) return false;
                // Deleted entries and long-name parts are skipped; long-name parts also carry the
                // volume bit.
                if (entry[0] == 0xE5 || (entry[11] & 0x3F) == AM_LFN) continue;
                if (entry[11] & AM_VOL) {
                    label = trimmed(entry);
                    return true;
                }
            }
        }
        return false;
    };
    std::string label;
    if (root_label(label)) return label;
    // The boot sector is the fallback. A failed read, or no marker at offset 38, gives an empty
    // label.
    if (!fs.DiskRead(start, sector.data(), 512) || sector[38] != 0x29) return "";  // no label field
    label = trimmed(&sector[43]);
    // The field's "NO NAME" placeholder counts as no label.
    return label == "NO NAME" ? "" : label;
}

void floppies(Cli& cli, const std::string& drive_text, bool json) {
    char letter = 0;
    // A malformed drive name is thrown as a usage error rather than reported through cli.Fail.
    if (!ParseDrive(drive_text, letter)) throw UsageError("not a drive: \"" + drive_text + "\" (name it as E:)");
    OpenDrive drive;
    // The drive is opened under a shared lock. If the open fails, the command prints nothing.
    if (!drive.Open(cli, letter, host::DriveLock::kShared, true)) return;
    FatFs& fs = drive.fs();
    const int count = fs.CountEntries();
    const unsigned active = fs.GetPartitionTable()->active_entry;
    // Said once for the drive: no floppy of it can be read.
    const std::string sectors = SectorSizeWhy(drive);
    // When sectors is not empty, floppies are still listed from the table with no label or space.
    // Their failures are not reported again one by one.
    if (!sectors.empty()) cli.Fail(DriveName(letter), sectors);
    Json list = Json::array();
    Table table({"FLOPPY", "LABEL", "TYPE", "USED", "FREE", "ACTIVE"}, {true, false, false, true, true, false});
    for (int i = 0; i < count; ++i) {
        const unsigned long long bytes = 1ull * fs.GetEntry(i)->sector_count * drive.sector_size();
        DWORD free_clusters = 0;
        FATFS* volume = nullptr;
        FRESULT result = FR_INVALID_DRIVE;
        // The module reads whichever floppy is active through volume "0:", so each floppy is made
        // active before f_getfree. volume is set to the state of the mounted volume.
        if (sectors.empty() && fs.SetActivePartition(i)) result = f_getfree("0:", &free_clusters, &volume);
        const bool mounted = result == FR_OK && volume;
        Json item;
        item["floppy"] = i;
        std::string label, used = "-", free = "-";
        if (mounted) {
            label = Shown(volume_label(drive, i, *volume));
            // Clusters hold csize sectors of 512 bytes. n_fatent includes two reserved entries, so
            // csize 1 and n_fatent 2849 give 2847 clusters, or 1457664 bytes.
            const unsigned long long cluster = 512ull * volume->csize;
            const unsigned long long total = cluster * (volume->n_fatent - 2);
            used = SizeText(total - cluster * free_clusters);
            free = SizeText(cluster * free_clusters);
            item["label"] = label;
            item["type"] = FloppyType(bytes);
            item["size"] = bytes;
            item["used"] = total - cluster * free_clusters;
            item["free"] = cluster * free_clusters;
        } else {
            item["label"] = nullptr;
            item["type"] = FloppyType(bytes);
            item["size"] = bytes;
            item["used"] = nullptr;
            item["free"] = nullptr;
            // An unreadable floppy is reported as DRIVE/N, e.g. E:/3, and listed with null label,
            // used and free.
            if (sectors.empty()) cli.Fail(DriveName(letter) + "/" + std::to_string(i), ResultText(result));
        }
        // i is cast to unsigned to compare with the table's active entry; the table row marks that
        // floppy with "*".
        item["active"] = static_cast<unsigned>(i) == active;
        list.push_back(item);
        table.Add({std::to_string(i), label, FloppyType(bytes), used, free, static_cast<unsigned>(i) == active ? "*" : ""});
    }
    if (json)
        PrintJson(Json{{"drive", DriveName(letter)}, {"floppies", list}});
    else
        table.Print();
}

}  // namespace

void add_info_commands(CLI::App& app, Cli& cli) {
    // The flag lives in a shared_ptr, so the value outlives this function and the run callback
    // reads it after parsing. cli is captured by reference and must outlive the app's run.
    auto drives_json = std::make_shared<bool>(false);
    CLI::App* d = app.add_subcommand("drives", "List the drives: flash drives and floppy drives, with their facts");
    d->add_flag("--json", *drives_json, "Print one JSON document");
    cli.AddCommonOptions(*d);
    cli.OnRun(d, [&cli, drives_json] { drives(cli, *drives_json); });

    struct Options {
        std::string drive;
        bool json = false;
    };
    // Both options share one heap object, which the callback keeps alive. DRIVE is required, so
    // parsing refuses a call without it.
    auto o = std::make_shared<Options>();
    CLI::App* f = app.add_subcommand("floppies", "List the floppies of a prepared drive: label, type, used and free space");
    f->add_option("DRIVE", o->drive, "The flash drive (E:)")->required();
    f->add_flag("--json", o->json, "Print one JSON document");
    cli.AddCommonOptions(*f);
    cli.OnRun(f, [&cli, o] { floppies(cli, o->drive, o->json); });
}

}  // namespace cli
