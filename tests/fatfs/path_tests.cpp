// The path model: resolving paths against the current path, the saved-path
// stack, and the splitting helpers.
#include <functional>

#include "fatfs_test_util.h"

namespace {

// One row: the current path to start from, the input, the expected current path, the return value
// and the expected console output.
struct Resolve {
    const char* start;  // current path before; "" = straight after OpenDisk ("/")
    const char* path;
    const char* after;  // current path afterwards
    bool result;
    const char* line;   // console output
    const char* why;
};

}  // namespace

TEST(ParsePath, ResolverTable) {
    PreparedDrive drive(5);
    // Floppy tokens must be all digits, and only the low 32 bits of their value select. 4294967298
    // is 2^32 + 2, which selects floppy 2, while 4294967295 is all ones and is refused. With five
    // floppies, 5 is one past the last.
    const Resolve cases[] = {
        {"/", "/3/letters/../notes", "/3/notes", true, "", "'..' inside a floppy climbs one folder"},
        {"/1/x/y", "/3/letters/../notes", "/3/notes", true, "", "absolute from anywhere"},
        {"/", "/3/..", "/3", false, "", "'..' never leaves a floppy"},
        {"/", "/..", "/", false, "", "'..' at the floppy level is ignored"},
        {"/", "/.", "/", false, "", "'.' at the floppy level"},
        {"/", "/./3", "/3", true, "", "'.' then a floppy"},
        {"/", "3", "/3", true, "", "relative at the floppy level selects"},
        {"/3/letters", "old", "/3/letters/old", true, "", "relative inside a floppy appends"},
        {"/", "/03/a", "/03/a", true, "", "the token is kept as written"},
        {"/", "/x", "/", false, "", "not a number"},
        {"/", "/3x", "/", false, "", "digits only"},
        {"/", "/5", "/", false, "SetActivePartition error\n", "one past the last floppy"},
        {"/", "/4294967295", "/", false, "SetActivePartition error\n", "-1 in 32 bits"},
        {"/", "/99999999999999999999", "/", false, "SetActivePartition error\n", "past 64 bits"},
        {"/", "/4294967298", "/4294967298", true, "", "only the low 32 bits count: floppy 2"},
        {"/2/a", "", "/2/a", true, "", "an empty path changes nothing"},
        {"/", "", "/", false, "", "an empty path at the floppy level"},
        {"/", "/3/letters/", "/3/letters/", true, "", "a trailing '/' leaves an empty component"},
        {"/", "/3//letters", "/3/letters", true, "", "runs of '/' are one"},
        {"/", "//", "/", false, "", "an empty token selects floppy 0 and stays at '/'"},
        {"/", "/3/a/b/../../c", "/3/c", true, "", "'..' twice"},
        {"/", "/3/a/../../..", "/3", false, "", "'..' chains stop at the floppy root"},
        {"/3/letters/", "..", "/3", true, "", "trailing '/' removed before climbing"},
        {"/", "/3/a\\b", "/3/a\\b", true, "", "a backslash is an ordinary character"},
        {"/", "/1/..\x81", "/1/..\x81", true, "", "bytes that are not code page 932 are just a name"},
    };
    for (const Resolve& c : cases) {
        // A new object per row, so no path or stack state carries over from one case to the next.
        FatFs fs;
        ASSERT_TRUE(fs.OpenDisk("E"));
        // OpenDisk already leaves "/", so only other starts need ChangeDirectory.
        if (std::string(c.start) != "/") {
            ASSERT_TRUE(fs.ChangeDirectory(c.start));
        }
        bool result = true;
        // The console is captured to compare the printed line.
        std::string out = console_of([&] { result = fs.parse_path(c.path); });
        EXPECT_EQ(c.result, result) << c.why << ": " << c.path;
        EXPECT_EQ(c.after, fs.GetPath()) << c.why << ": " << c.path;
        EXPECT_EQ(c.line, out) << c.why << ": " << c.path;
        fs.CloseDisk();
    }
}

TEST(ParsePath, LongAndStrangeTextsNeverCrash) {
    PreparedDrive drive(2);
    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    std::string deep = "/1";
    // 2000 ".." components stop at the floppy root: the result is false and the path is "/1".
    for (int i = 0; i < 2000; ++i) deep += "/..";
    EXPECT_FALSE(fs.parse_path(deep));
    EXPECT_EQ("/1", fs.GetPath());
    std::string long_name = "/1/" + std::string(100000, 'a');
    // A 100,000-byte component is accepted as a path even though no such folder exists.
    EXPECT_TRUE(fs.parse_path(long_name));
    EXPECT_EQ(long_name, fs.GetPath());
    EXPECT_FALSE(fs.IsDirectory(long_name));
    // 5000 slashes are an empty floppy token, so the result is false and the path returns to "/".
    EXPECT_FALSE(fs.parse_path(std::string(5000, '/')));
    EXPECT_EQ("/", fs.GetPath());
    // 3000 nines do not fit in 64 bits and are refused.
    EXPECT_FALSE(fs.parse_path("/" + std::string(3000, '9')));
    fs.CloseDisk();
}

TEST(PathModel, InFloppyPathAndStack) {
    PreparedDrive drive(5);
    FatFs fs;
    EXPECT_EQ("", fs.GetPath());
    // Before OpenDisk the full path is empty, but the in-floppy path already reads "/".
    EXPECT_EQ("/", fs.GetInFloppyPath());
    ASSERT_TRUE(fs.OpenDisk("E"));
    // The in-floppy path drops the floppy token and keeps everything after it, including a
    // trailing '/'.
    const std::pair<const char*, const char*> in_floppy[] = {
        {"/", "/"}, {"/3", "/"}, {"/03/a", "/a"}, {"/3/letters/", "/letters/"}, {"/3/letters/a.txt", "/letters/a.txt"},
    };
    for (const auto& c : in_floppy) {
        fs.ChangeDirectory(c.first);
        EXPECT_EQ(c.second, fs.GetInFloppyPath()) << c.first;
    }
    fs.ChangeDirectory("/2/x");
    // Popping an empty stack changes nothing.
    fs.pop_path();  // empty stack: nothing happens
    EXPECT_EQ("/2/x", fs.GetPath());
    fs.push_path();
    fs.ChangeDirectory("/4");
    fs.push_path();
    fs.ChangeDirectory("/1/y");
    // The stack is last in, first out: "/4" comes back first, then "/2/x".
    fs.pop_path();
    EXPECT_EQ("/4", fs.GetPath());
    fs.pop_path();
    EXPECT_EQ("/2/x", fs.GetPath());
    fs.CloseDisk();
}

TEST(PathModel, SplittingHelpers) {
    const std::pair<const char*, const char*> names[] = {
        {"C:\\docs\\a.txt", "a.txt"}, {"/3/letters/old", "old"}, {"name", "name"}, {"/3/letters/", ""},
        {"C:\\\x83\x5c.txt", "\x83\x5c.txt"},  // ソ.txt: its second byte is not a separator
        {"/home/user/a.txt", "a.txt"},
    };
    // The last component after '/' or '\\' is the name. A trailing separator gives an empty name.
    for (const auto& c : names) EXPECT_EQ(c.second, FatFs::path_get_filename(c.first)) << c.first;
    const std::pair<const char*, const char*> parents[] = {
        {"/3/letters/old", "/3/letters"}, {"/3/letters", "/3"}, {"/3", ""}, {"C:\\docs\\a.txt", "C:/docs"},
        {"C:\\\x83\x5c\\a", "C:/\x83\x5c"}, {"name", ""},
    };
    // Backslashes come back as '/'. A single component, or a bare floppy, has the empty string as
    // its parent.
    for (const auto& c : parents) EXPECT_EQ(c.second, FatFs::path_get_parent_dir(c.first)) << c.first;
}

TEST(PathModel, FloppyListing) {
    PreparedDrive drive(3);
    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    fs.ChangeDirectory("/2/a");
    std::vector<FILEINFO> out{FILEINFO{"kept", false}};
    // Appends after the entries already in out, naming each floppy with a trailing '/', and resets
    // the current path to "/".
    fs.dir_floppies(out);
    EXPECT_EQ((std::vector<std::string>{"kept", "0/", "1/", "2/"}), names_of(out));
    EXPECT_EQ("/", fs.GetPath());
    fs.CloseDisk();
}

TEST(PathModel, TableClaimingMoreFloppiesThanItHoldsIsCut) {
    // A table read from a drive may claim any count; only 1024 entries exist.
    PreparedDrive drive(3);
    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    // Only the in-memory count changes. The write below stores the whole block at the table
    // sector, pt_sector × bytes per sector.
    fs.GetPartitionTable()->entry_count = 5000;
    unsigned s = fs.GetDiskGeometry()->bytes_per_sector;
    ASSERT_TRUE(fs.DiskWrite(fs.pt_sector() * s, fs.GetPartitionTable(), sizeof(PartitionTableBlock)));
    fs.CloseDisk();
    ASSERT_TRUE(fs.OpenDisk("E"));
    // After reopening, the count read from the drive is the claimed 5000.
    ASSERT_EQ(5000, fs.CountEntries());

    std::vector<FILEINFO> out;
    ASSERT_TRUE(fs.ReadDirectory("/", out, false));
    // The listing stops at 1024, the number of entries the table holds.
    EXPECT_EQ(1024u, out.size());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ("0", out.front().name);
    EXPECT_EQ("1023", out.back().name);
    EXPECT_FALSE(fs.ChangeDirectory("/1500")) << "no entry exists past 1023";
    EXPECT_EQ("/", fs.GetPath());
    fs.CloseDisk();
}

TEST(PathModel, EveryOperationKeepsTheStackDepth) {
    PreparedDrive drive(3);
    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    fs.MakeDirectory("/1/dir");
    fs.ChangeDirectory("/0");
    // One saved path. Each operation below must push and pop in balance around its own work.
    fs.push_path();
    fs.ChangeDirectory("/1/dir");
    std::vector<FILEINFO> out;
    FIL file;
    std::string pc = drive.pc_file("p.txt", "p");
    // Each runs on success and on failure; none may leave a push or an extra pop behind.
    std::vector<std::function<void()>> operations = {
        [&] { fs.IsDirectory("/1/dir"); },           [&] { fs.IsDirectory("/9"); },
        [&] { fs.CheckFileExists("x"); },            [&] { fs.CheckFileExists("/"); },
        [&] { fs.MakeDirectory("new"); },            [&] { fs.MakeDirectory("/x/y"); },
        [&] {
            if (fs.OpenFile("f.txt", file, 10)) fs.CloseFile(file);
        },
        [&] { fs.OpenFile("/2/none/f", file, 1); },  [&] { fs.Rename("f.txt", "/dir/g.txt"); },
        [&] { fs.Rename("/1/none", "/x"); },         [&] { fs.Delete("/1/dir/g.txt"); },
        [&] { fs.Delete("/1/none"); },               [&] { fs.ReadDirectory("/1", out, false); },
        [&] { fs.ReadDirectory("/1/none", out, false); }, [&] { fs.ReadDirectory("/", out, false); },
        [&] { fs.CopyFileToFloppy(pc, "/2/p.txt", false); }, [&] { fs.CopyFileToFloppy(pc, "/2/p.txt", false); },
        [&] { fs.CopyFileToFloppy(pc, "/9/p.txt", false); }, [&] { fs.CopyFileInternal("/2/p.txt", "q.txt", true); },
        [&] { fs.CopyFileInternal("/2/none", "q.txt", true); }, [&] { fs.CopyFolderInternal("/1/dir", "/2/dir", true); },
        [&] { fs.CopyFolderInternal("/1/dir", "/1/dir/in", true); }, [&] { fs.CopyFolderInternal("/", "/2/x", true); },
        [&] { fs.Search(out, "p", true, false, false, "/"); }, [&] { fs.Search(out, "p", true, false, false, "/9/x"); },
        [&] { fs.Search(out, "p", true, false, false, 0, -1); }, [&] { fs.Search(out, "p", true, false, false, -1, 2); },
    };
    for (size_t i = 0; i < operations.size(); ++i) {
        operations[i]();
        // Every operation, successful or failing, must leave the current path unchanged.
        ASSERT_EQ("/1/dir", fs.GetPath()) << "operation " << i;
    }
    // One pop brings back "/0". The second pop finds an empty stack and changes nothing.
    fs.pop_path();
    EXPECT_EQ("/0", fs.GetPath()) << "exactly the one saved path is left on the stack";
    fs.pop_path();
    EXPECT_EQ("/0", fs.GetPath());
    fs.CloseDisk();
}

TEST(PathModel, NamesTheFloppyCannotHoldAreRefused) {
    PreparedDrive drive(2);
    FatFs fs;
    ASSERT_TRUE(fs.OpenDisk("E"));
    // Forbidden characters, a name too long, and a byte that forms no
    // character in names that only a long name could hold: a blank, a
    // name part too long, both cases in one part.
    for (const std::string& name : {std::string("a*b"), std::string("a?"), std::string("<x>"),
                                    std::string(300, 'n'), std::string("a\x81 b"), std::string("abcdefgh\x81"),
                                    std::string("Ab\x81.txt"), std::string("a\x81.text")}) {
        // Each refused name prints the f_mkdir line, and no entry of that name is left behind.
        std::string line = console_of([&] { EXPECT_FALSE(fs.MakeDirectory("/1/" + name)); });
        EXPECT_EQ("MakeDirectory: f_mkdir error, path: /1/" + name + "\n", line);
        EXPECT_FALSE(fs.CheckFileExists("/1/" + name));
    }
    std::vector<FILEINFO> out;
    ASSERT_TRUE(fs.ReadDirectory("/1", out, false));
    // The floppy's folder stays empty after every refusal.
    EXPECT_TRUE(out.empty()) << "nothing was created";
    fs.CloseDisk();
}
