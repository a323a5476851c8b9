// The `explorer` program that opens a drive in the desktop's file manager:
// its argument, the mount lookup, and what it starts for a drive image.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "FileManager.h"
#include "drive_folder.h"

TEST(FileManager, LetterOfTheArgument) {
    struct Case {
        const char* argument;
        char letter;
    };
    const Case cases[] = {
        {"E:", 'E'}, {"e:", 'E'}, {"Z", 'Z'},
        {"", 0},       // nothing
        {"E:\\", 0},   // a root path is not a drive argument
        {"EF", 0},     // two letters
        {"1:", 0},     // not a letter
        {"-h", 0},     // an option
    };
    for (const Case& c : cases) EXPECT_EQ(c.letter, file_manager::letter_of(c.argument)) << '"' << c.argument << '"';
}

TEST(FileManager, MountPointOfADevice) {
    const std::string mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "90 22 8:16 / /media/user/FLOPPY\\04001 rw,nosuid shared:50 - vfat /dev/sdb rw\n"
        "91 22 8:16 / /mnt/second rw shared:51 - vfat /dev/sdb rw\n"
        "92 22 8:32 / /media/back\\134slash rw - vfat /dev/sdc rw\n"
        "garbage\n";
    struct Case {
        const char* why;
        unsigned major, minor;
        const char* point;
    };
    const Case cases[] = {
        {"a blank written as \\040; the first mount wins", 8, 16, "/media/user/FLOPPY 01"},
        {"a backslash written as \\134", 8, 32, "/media/back\\slash"},
        {"the root file system", 8, 1, "/"},
        {"a device that is not mounted", 8, 48, ""},
        {"minor number must match whole, not as a prefix", 8, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.point, file_manager::mount_point(mountinfo, c.major, c.minor)) << c.why;
}

// Runs the built program with a stand-in xdg-open on PATH that notes what it
// was asked to open.
class ExplorerProgram : public testing::Test {
protected:
    ExplorerProgram() {
        bin_ = folder.path() + "/bin";
        log_ = folder.path() + "/xdg-open.log";
        fixtures::run("mkdir -p '" + bin_ + "'");
        std::ofstream(bin_ + "/xdg-open") << "#!/bin/sh\necho \"$*\" >> '" << log_ << "'\n";
        fixtures::run("chmod +x '" + bin_ + "/xdg-open'");
    }
    int explorer(const std::string& args, std::string* out) {
        return fixtures::run("PATH='" + bin_ + "':\"$PATH\" " + EXPLORER_PROGRAM + " " + args + " 2>&1", out);
    }
    std::string opened() { return fixtures::slurp(log_); }
    fixtures::DriveFolder folder;
    std::string bin_, log_;
};

TEST_F(ExplorerProgram, ADriveImageShowsTheFolderThatHoldsIt) {
    folder.add("E.img", 1 << 20);
    std::string out;
    EXPECT_EQ(0, explorer("E:", &out));
    EXPECT_EQ("", out);
    EXPECT_EQ(folder.path() + "\n", opened());
}

TEST_F(ExplorerProgram, NothingToShowExitsQuietly) {
    folder.add("E.img", 1 << 20);
    for (const char* args : {"F:", "", "E: F:", "--help"}) {
        std::string out;
        EXPECT_NE(0, explorer(args, &out)) << args;
        EXPECT_EQ("", out) << args;
    }
    EXPECT_EQ("", opened());
}
