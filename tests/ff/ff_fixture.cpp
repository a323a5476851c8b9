/*
 * Implements the drive fixture and the helpers the FAT module tests share. The Drive constructor
 * makes an 8 MiB E.img in a temporary folder, opens it through the partition table, creates three
 * floppy entries and hands the table's disk interface to the glue. select then points the glue's
 * window at one floppy and registers the work area, so a floppy must be formatted before select
 * can give a readable volume. mtools and fsck reach the same floppy from outside the module:
 * mtools by byte offset, fsck on a copy. The other functions wrap module and host file calls,
 * giving FRESULT codes or test failures.
 */
#include "ff_fixture.h"

#include <cstdio>
#include <cstring>

#include "platform.h"

namespace fftest {

// Failures are only recorded, not stopped on, so the test runs on and later calls fail on their
// own.
Drive::Drive() {
    image = folder.add("E.img", kDriveBytes);
    if (!table.OpenDisk("E")) ADD_FAILURE() << "the drive image does not open";
    if (!table.CreateTable(3, kFloppyBytes)) ADD_FAILURE() << "no table on the drive image";
    // From here on the glue reads and writes through this disk interface; without it the module
    // finds the drive not ready.
    disk_set_diskio(table.get_diskio());
    // The work area starts zeroed and is registered only by select.
    std::memset(&fs, 0, sizeof fs);
}

// Unregisters the work area first, then restores the glue's default window of 2880 sectors at
// sector 0 and closes the drive, so no later test inherits this drive's window or a registration
// pointing at fs.
Drive::~Drive() {
    f_mount(0, nullptr);
    disk_set_part(0, kFloppySectors);
    table.CloseDisk();
}

// index must name one of the three entries CreateTable made (0 to 2).
uint64_t Drive::start(int index) { return table.GetEntry(index)->start_sector; }

void Drive::format(int index, const std::string& label) {
    // true asks for the library's quick format; the label is kept for the label check in fsck.
    if (!table.FormatPartition(index, true, label)) ADD_FAILURE() << "floppy " << index << " does not format";
    labels[index] = label;
}

void Drive::select(int index) {
    // Moves the glue's window onto the floppy's sectors, then registers fs again, so the module
    // mounts afresh on its next access and refuses handles of the earlier mount.
    disk_set_part(start(index), table.GetEntry(index)->sector_count);
    f_mount(0, &fs);
}

int Drive::mtools(int index, const std::string& tool, const std::string& args, std::string* out) {
    // mtools addresses a partition inside an image as file@@byte offset; floppy 1 at sector 3072
    // gives E.img@@1572864.
    std::string target = image + "@@" + std::to_string(start(index) * 512);
    return fixtures::mtools(tool + " -i " + fixtures::quoted(target) + " " + args, out);
}

std::vector<std::string> Drive::fsck(int index) {
    // fsck.fat checks a whole image, so the floppy's 1474560 bytes are first copied to a file of
    // their own.
    std::string copy = folder.add("floppy-" + std::to_string(index) + ".img", kFloppyBytes);
    fixtures::write_bytes(copy, 0, fixtures::read_bytes(image, start(index) * 512, kFloppyBytes));
    // The label note must name the label the floppy was given.
    fixtures::FsckReport report = fixtures::fsck(copy, labels[index]);
    // A missing label note becomes a finding, so a floppy fsck passes fully still yields an empty
    // list only when its label was noted.
    if (!report.label_noted) report.findings.push_back("(no label note)");
    return report.findings;
}

std::string cp932(const std::string& text) {
    std::string out;
    if (!host::utf8_to_cp932(text, out)) ADD_FAILURE() << "no code page 932 form: " << text;
    return out;
}

std::string utf8(const std::string& text) {
    std::string out;
    if (!host::cp932_to_utf8(text, out)) ADD_FAILURE() << "not code page 932";
    return out;
}

// The file is always closed; a short write with no error is reported as FR_DENIED, and a close
// error is returned only when the write itself succeeded.
FRESULT write_file(const std::string& path, const std::vector<uint8_t>& data) {
    FIL f;
    FRESULT res = f_open(&f, path.c_str(), FA_WRITE | FA_CREATE_ALWAYS);
    if (res != FR_OK) return res;
    UINT bw = 0;
    res = f_write(&f, data.data(), static_cast<UINT>(data.size()), &bw);
    FRESULT closed = f_close(&f);
    if (res == FR_OK && bw != data.size()) res = FR_DENIED;
    return res != FR_OK ? res : closed;
}

FRESULT read_file(const std::string& path, std::vector<uint8_t>& data) {
    FIL f;
    FRESULT res = f_open(&f, path.c_str(), FA_READ);
    // Cleared before the open is checked, so a failed open leaves data empty.
    data.clear();
    if (res != FR_OK) return res;
    // Sized from the file size, then trimmed to the bytes f_read delivered, so data never holds
    // unread bytes.
    data.resize(f_size(&f));
    UINT br = 0;
    res = f_read(&f, data.data(), static_cast<UINT>(data.size()), &br);
    data.resize(br);
    f_close(&f);
    return res;
}

FRESULT list_dir(const std::string& path, std::vector<Listed>& out) {
    out.clear();
    DIR dir;
    FRESULT res = f_opendir(&dir, path.c_str());
    if (res != FR_OK) return res;
    char lfn[256];
    FILINFO fno;
    // The module writes each entry's long name into lfn; an empty lfn falls back to the short
    // name.
    fno.lfname = lfn;
    fno.lfsize = sizeof lfn;
    for (;;) {
        res = f_readdir(&dir, &fno);
        // An empty short name marks the end of the folder, where the loop returns FR_OK; any error
        // ends it too.
        if (res != FR_OK || fno.fname[0] == 0) return res;
        out.push_back({lfn[0] ? std::string(lfn) : std::string(fno.fname), fno.fname, fno.fattrib, fno.fsize});
    }
}

std::vector<std::string> names_of(const std::vector<Listed>& listing) {
    std::vector<std::string> names;
    for (const auto& e : listing) names.push_back(e.name);
    return names;
}

void write_pc_file(const std::string& path, const std::vector<uint8_t>& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // On failure the assertion leaves this function without writing anything.
    ASSERT_NE(nullptr, f) << path;
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

std::vector<uint8_t> read_pc_file(const std::string& path) {
    std::vector<uint8_t> data;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened reads as empty, the same as an empty file.
    if (!f) return data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    std::fclose(f);
    return data;
}

}  // namespace fftest
