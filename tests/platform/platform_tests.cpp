// The host layer on a drive folder: which letters exist, what they resolve
// to, the drive lock, and the code page converter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "drive_folder.h"
#include "platform.h"
#include "seam.h"

using fixtures::DriveFolder;

TEST(DriveFolder, ImageNamesMakeDrives) {
    DriveFolder folder;
    folder.add("E.img", 1 << 20);
    folder.add("G.4096.img", 1 << 20);
    folder.add("A.img", 1474560);
    folder.add("C.img", 1 << 20);      // the system drive is never one of ours
    folder.add("e.img", 1 << 20);      // letters are upper case
    folder.add("H.abc.img", 1 << 20);  // sector size must be a number
    folder.add("J.img.bak", 1 << 20);

    struct Case {
        const char* root;
        UINT type;
    } cases[] = {
        {"E:", DRIVE_REMOVABLE}, {"G:", DRIVE_REMOVABLE}, {"A:", DRIVE_REMOVABLE}, {"E:\\", DRIVE_REMOVABLE},
        {"C:", DRIVE_NO_ROOT_DIR}, {"F:", DRIVE_NO_ROOT_DIR}, {"H:", DRIVE_NO_ROOT_DIR}, {"J:", DRIVE_NO_ROOT_DIR},
        {"e:", DRIVE_NO_ROOT_DIR}, {"", DRIVE_NO_ROOT_DIR},  {"E", DRIVE_NO_ROOT_DIR},
    };
    for (const Case& c : cases) EXPECT_EQ(c.type, GetDriveTypeA(c.root)) << "root '" << c.root << "'";
}

TEST(DriveFolder, DevicePathsResolveByLetter) {
    DriveFolder folder;
    std::string e = folder.add("E.img", 1 << 20);
    std::string g = folder.add("G.4096.img", 1 << 20);
    std::string a = folder.add("A.img", 1474560);

    EXPECT_EQ(2, host::physical_number('E'));
    EXPECT_EQ(4, host::physical_number('G'));
    EXPECT_EQ(-1, host::physical_number('F'));
    EXPECT_EQ(-1, host::physical_number('A'));  // floppies are opened by letter

    host::Device d;
    ASSERT_TRUE(host::resolve_device("\\\\.\\PhysicalDrive2", d));
    EXPECT_EQ(e, d.path);
    EXPECT_EQ(512u, d.sector_size);
    ASSERT_TRUE(host::resolve_device("\\\\.\\PhysicalDrive4", d));
    EXPECT_EQ(g, d.path);
    EXPECT_EQ(4096u, d.sector_size);
    ASSERT_TRUE(host::resolve_device("\\\\.\\A:", d));
    EXPECT_EQ(a, d.path);

    for (const char* bad : {"\\\\.\\PhysicalDrive3", "\\\\.\\PhysicalDrive99", "\\\\.\\PhysicalDrive0",
                            "\\\\.\\PhysicalDrive", "\\\\.\\PhysicalDrive2x", "\\\\.\\B:", "\\\\.\\E:", "E:", "",
                            "/dev/sda"})
        EXPECT_FALSE(host::resolve_device(bad, d)) << bad;

    // Removing an image takes its drive away; the others keep their numbers.
    folder.remove("E.img");
    EXPECT_FALSE(host::resolve_device("\\\\.\\PhysicalDrive2", d));
    EXPECT_EQ(4, host::physical_number('G'));
}

TEST(VolumeCalls, OpenExtentsAndClose) {
    DriveFolder folder;
    folder.add("E.img", 1 << 20);
    std::string ro = folder.add("F.img", 1 << 20);
    chmod(ro.c_str(), 0444);

    HANDLE h = CreateFileA("\\\\.\\E:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    VOLUME_DISK_EXTENTS extents{};
    DWORD returned = 0;
    ASSERT_TRUE(DeviceIoControl(h, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, &extents, sizeof extents,
                                &returned, nullptr));
    EXPECT_EQ(1u, extents.NumberOfDiskExtents);
    EXPECT_EQ(2u, extents.Extents[0].DiskNumber);
    EXPECT_EQ(static_cast<DWORD>(sizeof extents), returned);
    EXPECT_FALSE(DeviceIoControl(h, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, &extents, 4, &returned, nullptr));
    EXPECT_TRUE(DeviceIoControl(h, FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_TRUE(DeviceIoControl(h, FSCTL_UNLOCK_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));

    // A file the user may not write: the volume does not open for writing,
    // and standard error says which file and why. Root may write anything,
    // so there the refusal comes from the seam, which answers as the host
    // does for a user without the right; elsewhere the mode bits refuse too.
    if (geteuid() == 0) diskio_test::deny_write(ro, EACCES);
    testing::internal::CaptureStderr();
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA("\\\\.\\F:", GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ("Drive F: (" + ro + ") does not open for reading and writing: Permission denied; the user needs "
              "write access to the file\n", said);
    testing::internal::CaptureStderr();
    HANDLE r = CreateFileA("\\\\.\\F:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, r);
    CloseHandle(r);
    EXPECT_EQ("", testing::internal::GetCapturedStderr()) << "reading is allowed";
    diskio_test::reset();
    for (const char* bad : {"\\\\.\\G:", "\\\\.\\e:", "\\\\.\\E", "\\\\.\\E:x", "E:", ""})
        EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(bad, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) << bad;
}

TEST(VolumeCalls, DismountFailsWhileAFileSystemOfTheDriveStaysMounted) {
    DriveFolder folder;
    std::string e = folder.add("E.img", 1 << 20);
    std::string g = folder.add("G.img", 1 << 20);
    struct Case {
        const char* what;
        std::vector<diskio_test::Mount> mounts;
        BOOL result;
        std::vector<std::string> left;  // mount points still mounted afterwards
        std::string said;
    } cases[] = {
        {"nothing mounted", {}, TRUE, {}, ""},
        {"another drive's mount is not touched", {{g, "/media/g", true}}, TRUE, {"/media/g"}, ""},
        {"a mount that goes", {{e, "/media/e", false}, {"proc", "/proc", true}}, TRUE, {"/proc"}, ""},
        {"a busy mount stays",
         {{e, "/media/e", true}, {e, "/media/e2", false}},
         FALSE,
         {"/media/e"},
         "Drive E: is not written while " + e + " stays mounted on /media/e, which could not be unmounted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        diskio_test::fake_mounts(c.mounts);
        HANDLE h = CreateFileA("\\\\.\\E:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        DWORD returned = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.result, DeviceIoControl(h, FSCTL_DISMOUNT_VOLUME, nullptr, 0, nullptr, 0, &returned, nullptr));
        EXPECT_EQ(c.said, testing::internal::GetCapturedStderr());
        CloseHandle(h);
        std::vector<diskio_test::Mount> now;
        ASSERT_TRUE(diskio_test::faked_mounts(now));
        std::vector<std::string> left;
        for (const auto& m : now) left.push_back(m.point);
        EXPECT_EQ(c.left, left);
    }
    diskio_test::reset();
}

TEST(DriveFolder, FolderThatDoesNotOpenIsSaidOnce) {
    std::string missing;
    {
        DriveFolder folder;
        missing = folder.path() + "/none";
    }
    setenv("QUORIN_DRIVES", missing.c_str(), 1);
    testing::internal::CaptureStderr();
    for (const char* root : {"D:", "E:", "Z:"}) EXPECT_EQ(DRIVE_NO_ROOT_DIR, GetDriveTypeA(root));
    EXPECT_EQ("The drive folder " + missing +
                  " named by QUORIN_DRIVES does not open: No such file or directory; no drives are listed\n",
              testing::internal::GetCapturedStderr())
        << "one line, however often the folder is asked";
    unsetenv("QUORIN_DRIVES");

    // Once the folder works, a later failure is said again.
    DriveFolder folder;
    folder.add("E.img", 1 << 20);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DRIVE_REMOVABLE, GetDriveTypeA("E:"));
    setenv("QUORIN_DRIVES", missing.c_str(), 1);
    EXPECT_EQ(DRIVE_NO_ROOT_DIR, GetDriveTypeA("E:"));
    setenv("QUORIN_DRIVES", folder.path().c_str(), 1);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("The drive folder " + missing)) << said;
}

// On the real drives, a machine without any removable or USB disk is said
// once on standard error (the drive lists are simply empty otherwise), and
// again after a disk has come and gone.
TEST(RealDrives, NoUsbDiskIsSaidOnce) {
    DriveFolder sys;
    const std::string block = sys.path() + "/block";
    auto disk = [&](const std::string& name, const char* removable) {
        ASSERT_EQ(0, mkdir((block + "/" + name).c_str(), 0777));
        std::ofstream(block + "/" + name + "/removable") << removable << "\n";
    };
    ASSERT_EQ(0, mkdir(block.c_str(), 0777));
    disk("vda", "0");
    disk("loop0", "1");  // loop devices are never drives, whatever they say
    const char* drives = std::getenv("QUORIN_DRIVES");
    const std::string kept = drives ? drives : "";
    unsetenv("QUORIN_DRIVES");
    diskio_test::fake_sys_block(block);
    const std::string line = "No removable USB drive was found on this machine; the drive lists are empty\n";

    testing::internal::CaptureStderr();
    for (const char* root : {"D:", "E:", "D:"}) EXPECT_EQ(DRIVE_NO_ROOT_DIR, GetDriveTypeA(root));
    EXPECT_EQ(line, testing::internal::GetCapturedStderr()) << "one line, however often the drives are asked";

    disk("sdc", "1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(DRIVE_REMOVABLE, GetDriveTypeA("D:"));
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    ASSERT_EQ(0, std::system(("rm -r '" + block + "/sdc'").c_str()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(DRIVE_NO_ROOT_DIR, GetDriveTypeA("D:"));
    EXPECT_EQ(line, testing::internal::GetCapturedStderr());

    diskio_test::reset();
    if (drives) setenv("QUORIN_DRIVES", kept.c_str(), 1);
}

// A job that waits for a drive another program holds asks its stop check
// between tries and ends there when it says so, whatever wait it was given;
// a free drive is taken at once, without asking.
// A pipe under a drive's name is no drive, and an open of one is refused
// at once in every mode rather than left waiting for a writer or reader.
TEST(DriveFolder, APipeIsNoDriveAndNeverOpens) {
    DriveFolder folder;
    const std::string file = folder.add("E.img", 1 << 20);
    const std::string pipe = folder.file("F.img");
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0666));
    EXPECT_EQ(DRIVE_REMOVABLE, GetDriveTypeA("E:"));
    EXPECT_EQ(DRIVE_NO_ROOT_DIR, GetDriveTypeA("F:"));
    for (int flags : {O_RDONLY, O_RDWR, O_RDONLY | O_NONBLOCK}) {
        SCOPED_TRACE(flags);
        errno = 0;
        EXPECT_EQ(-1, host::open_drive(pipe, flags | O_CLOEXEC));
        EXPECT_EQ(ENODEV, errno);
        const int fd = host::open_drive(file, flags | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(flags & O_NONBLOCK, fcntl(fd, F_GETFL) & O_NONBLOCK) << "the file is opened as asked";
        close(fd);
    }
}

TEST(DriveLock, AWaitEndsWhenTheStopCheckSaysSo) {
    DriveFolder folder;
    const std::string image = folder.add("E.img", 1 << 20);
    const int holder = open(image.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(0, flock(holder, LOCK_EX));
    host::DriveLock lock;
    int asked = 0;
    EXPECT_EQ(host::DriveLock::kStopped,
              lock.Take('E', host::DriveLock::kShared, 3600, [&asked] { return ++asked == 3; }));
    EXPECT_EQ(3, asked);
    EXPECT_FALSE(lock.Held());
    // A wait past what the clock counts in nanoseconds has no end but the stop.
    for (double endless : {9.3e9, 1e300, HUGE_VAL}) {
        asked = 0;
        EXPECT_EQ(host::DriveLock::kStopped,
                  lock.Take('E', host::DriveLock::kShared, endless, [&asked] { return ++asked == 3; }))
            << endless;
    }
    EXPECT_EQ(host::DriveLock::kBusy, lock.Take('E', host::DriveLock::kShared, 0.1, [] { return false; }));
    EXPECT_EQ(host::DriveLock::kBusy, lock.Take('E', host::DriveLock::kShared, 0));
    ASSERT_EQ(0, flock(holder, LOCK_UN));
    EXPECT_EQ(host::DriveLock::kTaken, lock.Take('E', host::DriveLock::kExclusive, 3600, [] {
        ADD_FAILURE() << "asked though the drive was free";
        return true;
    }));
    EXPECT_TRUE(lock.Held());
    EXPECT_NE(0, flock(holder, LOCK_SH | LOCK_NB)) << "held exclusively";
    close(holder);
}

// A library's own write inside a job (finishing a change of the active
// floppy) holds the drive exclusively through the job's lock: as it is when
// exclusive, raised and lowered again when shared, or a lock of its own when
// the job holds none; another reader keeps it out, and the job's shared lock
// survives the refusal. holder is another program's descriptor.
TEST(DriveLock, ExclusiveUseGoesThroughTheLockThisProcessHolds) {
    DriveFolder folder;
    const std::string image = folder.add("E.img", 1 << 20);
    const int holder = open(image.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    auto other_may = [holder](int operation) {
        const bool may = flock(holder, operation | LOCK_NB) == 0;
        flock(holder, LOCK_UN);
        return may;
    };
    struct Case {
        const char* what;
        int job;  // the job's own lock: -1 none, else its mode
    } cases[] = {
        {"no lock held: one of its own", -1},
        {"the job's exclusive lock", host::DriveLock::kExclusive},
        {"the job's shared lock, raised", host::DriveLock::kShared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::DriveLock job;
        if (c.job >= 0) ASSERT_EQ(host::DriveLock::kTaken, job.Take('E', host::DriveLock::Mode(c.job), 0));
        {
            host::ExclusiveUse use;
            EXPECT_EQ(host::DriveLock::kTaken, use.Take('E'));
            EXPECT_FALSE(other_may(LOCK_SH)) << "exclusive while it lives";
        }
        EXPECT_EQ(c.job != host::DriveLock::kExclusive, other_may(LOCK_SH)) << "as the job held it before";
        EXPECT_EQ(c.job == -1, other_may(LOCK_EX));
    }

    // Another reader: the shared lock cannot be raised, and stays held.
    host::DriveLock job;
    ASSERT_EQ(host::DriveLock::kTaken, job.Take('E', host::DriveLock::kShared, 0));
    ASSERT_EQ(0, flock(holder, LOCK_SH));
    {
        host::ExclusiveUse use;
        EXPECT_EQ(host::DriveLock::kBusy, use.Take('E'));
    }
    ASSERT_EQ(0, flock(holder, LOCK_UN));
    EXPECT_FALSE(other_may(LOCK_EX)) << "the job's shared lock was lost";
    EXPECT_TRUE(other_may(LOCK_SH));
    close(holder);
}

TEST(CodePage, ConvertsBothWaysAndRefusesWhatItLacks) {
    const std::string cp932 = "\x93\xfa\x96\x7b\x8c\xea.txt";  // 日本語.txt
    std::string utf8, back;
    ASSERT_TRUE(host::cp932_to_utf8(cp932, utf8));
    EXPECT_EQ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt", utf8);
    ASSERT_TRUE(host::utf8_to_cp932(utf8, back));
    EXPECT_EQ(cp932, back);

    std::string out;
    EXPECT_FALSE(host::utf8_to_cp932("\xc3\xa9", out));    // é has no form in code page 932
    EXPECT_FALSE(host::utf8_to_cp932("\xff\xfe", out));    // not UTF-8 at all
    EXPECT_FALSE(host::cp932_to_utf8("\x81", out));        // a lead byte without its trail byte
    EXPECT_TRUE(host::cp932_to_utf8("", out));
    EXPECT_EQ("", out);
}

// Floppy names as PC names: every character of code page 932 converts, and a
// byte with no meaning there (as a Western PC's code page writes an accented
// letter) gets a visible form instead of stopping the copy.
TEST(CodePage, FloppyNamesAsPcNames) {
    struct Case {
        const char* floppy;
        const char* pc;
        const char* why;
    } cases[] = {
        {"README.TXT", "README.TXT", "plain ASCII"},
        {"\x93\xfa\x96\x7b.txt", "\xe6\x97\xa5\xe6\x9c\xac.txt", "double-byte characters"},
        {"\x83\x5c.txt", "\xe3\x82\xbd.txt", "a trail byte that is the backslash's byte"},
        {"\xb1.txt", "\xef\xbd\xb1.txt", "a single-byte katakana"},
        {"CAF\x90.TXT", "CAF%90.TXT", "a lead byte followed by no trail byte (cafe with an accent, cp850)"},
        {"A\x85\x40.TXT", "A%85@.TXT", "a lead byte whose pair has no character"},
        {"\x81", "%81", "a lead byte at the end"},
        {"a%b", "a%b", "a percent sign stays"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.pc, host::pc_name_from_floppy(c.floppy)) << c.why;
}

TEST(PcFiles, PathsAreTheHostsOwn) {
    EXPECT_EQ("a.txt", host::pc_file_name("/home/jos\xc3\xa9/a.txt"));
    EXPECT_EQ("back\\slash.txt", host::pc_file_name("/tmp/back\\slash.txt"));  // a backslash is a letter
    EXPECT_EQ("name", host::pc_file_name("name"));
    EXPECT_EQ("/tmp/a", host::pc_join("/tmp", "a"));
    EXPECT_EQ("/tmp/a", host::pc_join("/tmp/", "a"));
    EXPECT_EQ("/tmp\\/a", host::pc_join("/tmp\\", "a"));

    // A folder with letters outside code page 932, and one with a backslash
    // in its name: both are made as named, beside the folders their names
    // could be mistaken for.
    DriveFolder folder;
    for (const std::string name : {"T\xc3\xa9l\xc3\xa9" "chargements", "bs\\dir"}) {
        const std::string dir = folder.path() + "/" + name;
        ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr)) << name;
        EXPECT_FALSE(CreateDirectoryA(dir.c_str(), nullptr)) << "exists already: " << name;
        struct stat st;
        EXPECT_EQ(0, stat(dir.c_str(), &st)) << name;
    }
    struct stat st;
    EXPECT_NE(0, stat((folder.path() + "/bs").c_str(), &st)) << "the backslash was taken for a separator";
}

// A destination the user names is followed through its links to the path
// it leads to, existing or not; a path that is no link is itself.
TEST(PcFiles, ALinkTheUserNamesLeadsToItsTarget) {
    DriveFolder folder;
    const std::string d = folder.path();
    ASSERT_EQ(0, mkdir((d + "/sub").c_str(), 0755));
    std::ofstream(d + "/sub/file.txt") << "x";
    struct Link {
        const char* name;
        const char* to;
    };
    for (const Link& link : {Link{"relative", "sub/file.txt"}, Link{"sub/up", "../relative"},
                             Link{"dangling", "sub/new.txt"}, Link{"loop1", "loop2"}, Link{"loop2", "loop1"}})
        ASSERT_EQ(0, symlink(link.to, (d + "/" + link.name).c_str())) << link.name;
    ASSERT_EQ(0, symlink((d + "/sub/file.txt").c_str(), (d + "/absolute").c_str()));
    struct Case {
        std::string path;
        std::string target;  // empty: the chain cannot be followed
        const char* why;
    };
    const Case cases[] = {
        {d + "/sub/file.txt", d + "/sub/file.txt", "no link"},
        {d + "/missing.txt", d + "/missing.txt", "nothing there"},
        {d + "/relative", d + "/sub/file.txt", "a relative link, from the link's own folder"},
        {d + "/absolute", d + "/sub/file.txt", "an absolute link"},
        {d + "/sub/up", d + "/sub/../sub/file.txt", "a chain of two"},
        {d + "/dangling", d + "/sub/new.txt", "a link to nothing yet"},
        {"relative", "sub/file.txt", "a path relative to the working folder"},
        {d + "/loop1", "", "links that lead round"},
    };
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(d);
    for (const Case& c : cases) {
        std::string target;
        errno = 0;
        const bool followed = host::pc_link_target(c.path, target);
        EXPECT_EQ(!c.target.empty(), followed) << c.why;
        if (followed) {
            EXPECT_EQ(c.target, target) << c.why;
        } else {
            EXPECT_EQ(ELOOP, errno) << c.why;
        }
    }
    std::filesystem::current_path(before);
}

TEST(PcFiles, RecoveryFolderUnderTheUsersDataFolder) {
    DriveFolder folder;  // XDG_DATA_HOME is a temporary folder of its own
    const char* before_home = std::getenv("HOME");
    std::string home_kept = before_home ? before_home : "";
    struct Case {
        const char* what;
        std::string xdg;  // "" = unset
        std::string expected;
    } cases[] = {
        {"XDG_DATA_HOME", folder.data_home(), folder.data_home() + "/quorin/recovery"},
        {"XDG_DATA_HOME with a trailing slash", folder.data_home() + "/", folder.data_home() + "/quorin/recovery"},
        {"unset: the home's data folder", "", folder.path() + "/.local/share/quorin/recovery"},
        {"relative, so not used", "relative", folder.path() + "/.local/share/quorin/recovery"},
    };
    setenv("HOME", folder.path().c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.xdg.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", c.xdg.c_str(), 1);
        std::string out, why;
        ASSERT_TRUE(host::recovery_folder(out, why)) << why;
        EXPECT_EQ(c.expected, out);
        struct stat st;
        EXPECT_TRUE(stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
    setenv("XDG_DATA_HOME", folder.data_home().c_str(), 1);
    if (before_home)
        setenv("HOME", home_kept.c_str(), 1);
    else
        unsetenv("HOME");

    // New files never replace one that is there; a name that cannot be
    // written leaves no file.
    std::string dir, why, first, second;
    ASSERT_TRUE(host::recovery_folder(dir, why));
    const char data[] = "floppy";
    ASSERT_TRUE(host::save_new_file(dir, "E-floppy1", data, 6, first, why)) << why;
    ASSERT_TRUE(host::save_new_file(dir, "E-floppy1", "other", 5, second, why)) << why;
    EXPECT_EQ(dir + "/E-floppy1.img", first);
    EXPECT_EQ(dir + "/E-floppy1-2.img", second);
    EXPECT_EQ((std::vector<uint8_t>{'f', 'l', 'o', 'p', 'p', 'y'}), fixtures::read_bytes(first, 0, 100));
    EXPECT_FALSE(host::save_new_file(dir + "/none", "x", data, 6, first, why));
    EXPECT_NE(std::string::npos, why.find("No such file or directory")) << why;
}

TEST(LocalTime, IsPlausible) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    EXPECT_GE(t.wYear, 2020);
    EXPECT_GE(t.wMonth, 1);
    EXPECT_LE(t.wMonth, 12);
    EXPECT_LE(t.wSecond, 59);
}
