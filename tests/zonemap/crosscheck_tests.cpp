// Formatted floppies through independent FAT tools: fsck.fat must find
// nothing but the label note, mtools must read each floppy and its label, and
// a file put in with mtools must follow its floppy through active changes.

#include "zonemap_test_util.h"

using fixtures::DriveFolder;

namespace {

// Runs an mtools command as every test does and returns its output.
std::string tool(const std::string& command, int* status) {
    std::string out;
    *status = fixtures::mtools(command, &out);
    return out;
}

std::string image_at(const std::string& image, unsigned long long offset) {
    return image + "@@" + std::to_string(offset);
}

// The label mlabel reads from the floppy at offset, without its padding.
std::string mtools_label(const std::string& image, unsigned long long offset) {
    int status = 0;
    std::string out = tool("mlabel -s -i " + image_at(image, offset) + " ::", &status);
    EXPECT_EQ(0, status) << out;
    std::string prefix = " Volume label is ";
    if (out.compare(0, prefix.size(), prefix) != 0) return "unreadable: " + out;
    std::string label = out.substr(prefix.size());
    return label.substr(0, label.find_last_not_of(" \n") + 1);
}

// What fsck.fat -n finds on the floppy's bytes beyond the one note it makes
// on every floppy of this system: the label lives in the root directory and
// the boot sector's label field is empty.
std::string fsck_findings(const std::string& floppy_file, const std::string& label) {
    const fixtures::FsckReport report = fixtures::fsck(floppy_file, label);
    std::string findings;
    for (const std::string& line : report.findings) findings += line + "\n";
    if (!report.label_noted) findings += "(no label note)\n";
    if (report.status != 0 && report.status != 1) findings += "(exit status " + std::to_string(report.status) + ")\n";
    return findings;
}

}  // namespace

TEST(CrossCheck, FsckAndMtoolsAcceptEveryFormattedFloppy) {
    struct Case {
        const char* drive;
        unsigned long long bytes;
    } cases[] = {
        {"E.img", 737280}, {"E.img", 1228800}, {"E.img", 1474560},
        {"E.4096.img", 1474560},  // the floppy laid out in its own 512-byte sectors
    };
    for (const Case& c : cases) {
        for (bool quick : {true, false}) {
            SCOPED_TRACE(std::string(c.drive) + " " + std::to_string(c.bytes) + (quick ? " quick" : " full"));
            DriveFolder folder;
            MyPartitionTable pt;
            std::string image = prepare_drive(folder, pt, 3, c.bytes, c.drive);
            // Old data everywhere, as on a drive that was in use.
            fixtures::write_bytes(image, 0, fixtures::pattern(slot_offset(pt, 2) + c.bytes, 5));
            ASSERT_TRUE(pt.FormatAll(quick));
            for (int i = 0; i < 3; ++i) {
                SCOPED_TRACE("floppy " + std::to_string(i));
                std::string label = "FLOPPY0" + std::to_string(i + 1);
                std::string floppy = folder.add("floppy.bin", 0);
                fixtures::write_bytes(floppy, 0, fixtures::read_bytes(image, slot_offset(pt, i), c.bytes));
                EXPECT_EQ("", fsck_findings(floppy, label));
                EXPECT_EQ(label, mtools_label(image, slot_offset(pt, i)));
                int status = 0;
                std::string listing = tool("mdir -i " + image_at(image, slot_offset(pt, i)) + " ::", &status);
                EXPECT_EQ(0, status) << listing;
                EXPECT_NE(std::string::npos, listing.find("No files")) << listing;
            }
            pt.CloseDisk();
        }
    }
}

TEST(CrossCheck, FileCopiedInFollowsItsFloppyThroughActiveChanges) {
    DriveFolder folder;
    MyPartitionTable pt;
    std::string image = prepare_drive(folder, pt, 4, 1474560);
    ASSERT_TRUE(pt.FormatAll(true));
    const unsigned long long slot[4] = {slot_offset(pt, 0), slot_offset(pt, 1), slot_offset(pt, 2), slot_offset(pt, 3)};
    // One file of its own in floppies 0 and 2, each larger than a cluster.
    for (int floppy : {0, 2}) {
        std::string name = folder.add("in" + std::to_string(floppy) + ".bin", 0);
        fixtures::write_bytes(name, 0, fixtures::pattern(5000 + floppy, 60 + floppy));
        int status = 0;
        std::string out = tool("mcopy -i " + image_at(image, slot[floppy]) + " " + name + " ::DATA.BIN", &status);
        ASSERT_EQ(0, status) << out;
    }
    // The floppy in each slot, by its label, and the file it should carry.
    auto expect_slots = [&](int active) {
        for (int s = 0; s < 4; ++s) {
            int floppy = s == 0 ? active : s == active ? 0 : s;
            SCOPED_TRACE("active " + std::to_string(active) + ", slot " + std::to_string(s));
            EXPECT_EQ("FLOPPY0" + std::to_string(floppy + 1), mtools_label(image, slot[s]));
            std::string out_file = folder.file("out.bin");
            fixtures::run("rm -f " + out_file);
            int status = 0;
            std::string out = tool("mcopy -n -i " + image_at(image, slot[s]) + " ::DATA.BIN " + out_file, &status);
            if (floppy == 0 || floppy == 2) {
                ASSERT_EQ(0, status) << out;
                EXPECT_TRUE(fixtures::pattern(5000 + floppy, 60 + floppy) == fixtures::read_bytes(out_file, 0, 10000));
            } else {
                EXPECT_NE(0, status) << "floppy " << floppy << " has no file";
            }
        }
    };
    for (int active : {2, 3, 0}) {
        ASSERT_TRUE(pt.SetActiveEntry(active));
        expect_slots(active);
    }
    pt.CloseDisk();
}
