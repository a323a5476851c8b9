/*
 * Builds a drive image file in a temporary folder, lays out and formats its floppies with the
 * partition table library, and records where each floppy starts. Every helper then finds floppy n
 * by its start sector times 512, whether it hands mtools a "file@@offset" name, copies the floppy
 * out for fsck.fat, or reads its root folder straight from the image. A floppy number must be
 * below the count given to the constructor, since starts_ has exactly one start per floppy in
 * table order.
 */
#include "fatfs_test_util.h"

#include <fstream>

// Throws when E: cannot be opened or laid out; the start sectors are taken only after formatting,
// and the table is closed before the tests open E: through FatFs.
PreparedDrive::PreparedDrive(unsigned count, uint64_t drive_bytes, uint32_t floppy_bytes)
    : floppy_bytes_(floppy_bytes) {
    image_ = folder_.add("E.img", drive_bytes);
    MyPartitionTable pt;
    if (!pt.OpenDisk("E") || !pt.CreateTable(count, floppy_bytes)) throw std::runtime_error("cannot lay out E:");
    pt.FormatAll(true);
    for (unsigned i = 0; i < count; ++i) starts_.push_back(pt.GetEntry(static_cast<int>(i))->start_sector);
    pt.CloseDisk();
}

std::string PreparedDrive::mtools_image(int floppy) const {
    // The start is widened to 64 bits before multiplying; a floppy at sector 63, for example,
    // gives "<image>@@32256".
    return image_ + "@@" + std::to_string(static_cast<uint64_t>(starts_[floppy]) * 512);
}

std::string PreparedDrive::mtools(const std::string& command, int floppy, const std::string& args) {
    std::string out;
    // Only the image name is quoted here; callers quote their own paths in args.
    int rc = fixtures::mtools(command + " -i '" + mtools_image(floppy) + "' " + args, &out);
    EXPECT_EQ(0, rc) << command << " " << args << ": " << out;
    return out;
}

std::string PreparedDrive::pc_file(const std::string& name, const std::string& content) {
    std::string path = folder_.path() + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string PreparedDrive::read_back(int floppy, const std::string& path) {
    std::string local = folder_.path() + "/read_back.bin";
    // Removing the old copy first keeps a failed mcopy from returning the content of an earlier
    // read_back.
    std::remove(local.c_str());
    mtools("mcopy -n", floppy, "'::" + path + "' '" + local + "'");
    return fixtures::slurp(local);
}

std::vector<std::string> PreparedDrive::fsck(int floppy) {
    const size_t floppy_bytes = floppy_bytes_;
    std::string copy = folder_.path() + "/fsck.bin";  // not a drive's name
    std::vector<uint8_t> bytes =
        fixtures::read_bytes(image_, static_cast<uint64_t>(starts_[floppy]) * 512, floppy_bytes);
    // The floppy is written out as an image of its own, truncating any earlier copy, so fsck.fat
    // sees only this floppy's bytes.
    std::ofstream(copy, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    fixtures::FsckReport report = fixtures::fsck(copy);
    // Without the label note fsck.fat did not read the floppy.
    if (!report.label_noted) report.findings.push_back("(no label note)");
    return report.findings;
}

std::vector<uint8_t> PreparedDrive::root_folder(int floppy) const {
    // The boot sector of the floppy says where its root folder lies.
    const uint64_t base = static_cast<uint64_t>(starts_[floppy]) * 512;
    std::vector<uint8_t> bpb = fixtures::read_bytes(image_, base, 512);
    // BPB fields are little-endian. On a 1.44 MB floppy: 1 reserved sector, 2 FATs of 9 sectors,
    // 224 entries, so the root lies at sector 19 and takes 224 * 32 = 7168 bytes (14 sectors).
    const uint32_t reserved = bpb[14] | bpb[15] << 8;
    const uint32_t fats = bpb[16];
    const uint32_t entries = bpb[17] | bpb[18] << 8;
    const uint32_t fat_sectors = bpb[22] | bpb[23] << 8;
    return fixtures::read_bytes(image_, base + (reserved + fats * fat_sectors) * 512ull, entries * 32);
}

std::vector<std::string> names_of(const std::vector<FILEINFO>& list) {
    std::vector<std::string> names;
    // Folders get a trailing "/" so a test can tell them from files by name alone.
    for (const FILEINFO& f : list) names.push_back(f.name + (f.is_directory ? "/" : ""));
    return names;
}
