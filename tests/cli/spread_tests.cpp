// spread against the explorer's bulk copy placement (fatfs's spread_files)
// run on a copy of the same drive: the same floppy for every file, the same
// floppies afterwards.
#include <filesystem>

#include "floppy_checks.h"
#include "spread.h"

using cli_test::quorin;

namespace {

// Adds two helpers to the shell fixture: PC files of a chosen size, and one floppy's root listing
// from an image file.
class SpreadCommand : public cli_test::ShellTest {
protected:
    std::string Sized(const std::string& name, size_t bytes) {
        // The pattern is seeded with the size itself, so files of different sizes differ in
        // content while files of equal size match.
        const std::vector<uint8_t> p = fixtures::pattern(bytes, static_cast<uint32_t>(bytes));
        return PcFile(name, std::string(p.begin(), p.end()));
    }
    // Every entry of floppy n of the image file, as mtools names them.
    std::vector<std::string> TreeOf(const std::string& file, int n) {
        std::string out;
        Mt("mdir -b -/", file, n, "::/", &out);
        // The whole mdir output stays as one string, so two trees compare byte for byte. A listing
        // containing "not found" counts as empty, so such floppies compare equal whatever else
        // that message holds.
        return out.find("not found") == std::string::npos ? std::vector<std::string>{out} : std::vector<std::string>{};
    }
};

// The shell tool runs on image as E:, while spread_files runs on a byte copy opened as F:. Their
// output lines and every floppy's tree must then match.
TEST_F(SpreadCommand, PlacesEveryFileWhereTheExplorersBulkCopyDoes) {
    // These three files only fill floppies 0 to 2 before each run and are never in the list.
    // Floppy 0 receives 1300000 bytes, so it is nearly full.
    Sized("fill0.bin", 1300000);
    PcFile("old/EXISTS.TXT", "old");
    Sized("fill2.bin", 700000);
    // The placement notes hold for the first case. With --from 1, the search starts on floppy 1,
    // and EXISTS.TXT is replaced.
    const std::vector<std::string> files = {
        Sized("big1.bin", 900000),           // floppy 1, the first with room
        PcFile("small.txt", "small"),        // floppy 0 again
        Sized("huge.bin", 1474561),          // larger than a floppy
        Sized("big2.bin", 1200000),          // floppy 3
        Sized("big3.bin", 1400000),          // floppy 4
        Sized("big4.bin", 1400000),          // nowhere
        PcFile("EXISTS.TXT", "new"),         // on floppy 1, where it exists
        PcFile("café.txt", "no name"),       // no floppy name
        PcFile("日本語 メモ.txt", "japanese"),  // floppy 0
    };
    struct Case {
        std::string options;
        int from;
        bool overwrite;
    };
    // The first case uses the defaults, from floppy 0 without overwriting; the second starts on
    // floppy 1 and replaces files.
    const Case cases[] = {{"", 0, false}, {"--from 1 --overwrite", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // Floppy 0 nearly full, floppy 1 holding a file the run meets again,
        // floppy 2 half full.
        Prepare(5);
        // The fillers go on before the copy is taken, so both images start identical.
        ASSERT_EQ(Mt("mcopy", 0, Q(Pc("fill0.bin")) + " ::/"), 0);
        ASSERT_EQ(Mt("mcopy", 1, Q(Pc("old/EXISTS.TXT")) + " ::/"), 0);
        ASSERT_EQ(Mt("mcopy", 2, Q(Pc("fill2.bin")) + " ::/"), 0);
        // The same drive as F:, placed on by the explorer's routine.
        const std::string copy = folder.file("F.img");
        // overwrite_existing is needed because the second case copies over the first case's F.img.
        std::filesystem::copy_file(image, copy, std::filesystem::copy_options::overwrite_existing);
        std::string expected_out, expected_failures;
        {
            FatFs fs;
            ASSERT_TRUE(fs.OpenDisk("F"));
            SpreadCallbacks callbacks;
            callbacks.placed = [&](size_t index, const SpreadResult& result) {
                std::string shown;
                ASSERT_TRUE(host::cp932_to_utf8(result.floppy_path, shown));
                if (result.outcome == SpreadOutcome::succeeded) expected_out += files[index] + " -> E:" + shown + "\n";
                else
                    expected_failures += "quorin: " + files[index] + ": \n";
            };
            ASSERT_TRUE(spread_files(fs, files, c.from, c.overwrite, callbacks));
            fs.CloseDisk();
        }
        std::string arguments = "spread " + c.options;
        for (const std::string& file : files) arguments += " " + Q(file);
        const cli_test::Run run = quorin(arguments + " E:");
        // Status 1 is expected because some files, such as huge.bin and big4.bin, are never
        // placed.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, expected_out);
        // One line for each file not placed, naming it.
        std::string failures;
        // Each "quorin: " line is cut just after the first ": " past its 8-character prefix. For
        // example, "quorin: /pc/huge.bin: File is too large..." becomes "quorin: /pc/huge.bin: ".
        // ++at restarts the search past the match.
        for (size_t at = 0; (at = run.err.find("quorin: ", at)) != std::string::npos; ++at)
            failures += run.err.substr(at, run.err.find(": ", at + 8) + 2 - at) + "\n";
        EXPECT_EQ(failures, expected_failures) << run.err;
        for (int n = 0; n < 5; ++n) EXPECT_EQ(TreeOf(image, n), TreeOf(copy, n)) << n;
        std::string fsck;
        // fsck runs on the shell tool's image only; the copy is checked only through its trees.
        for (int n = 0; n < 5; ++n) EXPECT_TRUE(Fsck(n, &fsck)) << fsck;
    }
}

TEST_F(SpreadCommand, SaysWhyEachFileWasNotPlaced) {
    Prepare(2);
    // The old A.TXT sits on floppy 1, so a run with --from 1 meets it.
    ASSERT_EQ(Mt("mcopy", 1, Q(PcFile("old/A.TXT", "old")) + " ::/"), 0);
    std::filesystem::create_directories(Pc("folder"));
    const cli_test::Run run = quorin("spread --from 1 " + Q(PcFile("A.TXT", "new")) + " " + Q(Sized("huge.bin", 1474561)) +
                                     " " + Q(Pc("missing.txt")) + " " + Q(Pc("folder")) + " " + Q(PcFile("b.txt", "b")) +
                                     " E:");
    EXPECT_EQ(run.status, 1);
    // Only b.txt is placed, and it lands on floppy 1 because the run starts there.
    EXPECT_EQ(run.out, Pc("b.txt") + " -> E:/1/b.txt\n");
    // Each line is searched anywhere in stderr, so the order of the reasons is not checked.
    for (const std::string& line :
         {"quorin: " + Pc("missing.txt") + ": No such file or directory",
          "quorin: " + Pc("folder") + ": not a file; not placed",
          "quorin: " + Pc("A.TXT") + ": a file of that name lies in E:/1 (give --overwrite to replace it)",
          "quorin: " + Pc("huge.bin") + ": File is too large to fit on a floppy"})
        EXPECT_NE(run.err.find(line + "\n"), std::string::npos) << line << "\n" << run.err;
    // Without --overwrite, the floppy's own A.TXT keeps its content.
    EXPECT_EQ(FloppyFile(1, "/A.TXT"), "old");
    struct Case {
        std::string arguments;
        int status;
        const char* error;
    };
    const std::string a = Q(Pc("A.TXT"));
    // Status 1 is a run that fails, and status 2 is a misused command line: a negative --from, no
    // drive argument, or a drive argument with a path.
    const Case cases[] = {
        {"--from 2 " + a + " E:", 1, "quorin: E: has no floppy 2 (its floppies are 0 to 1)"},
        {"--from -1 " + a + " E:", 2, "--from"},
        {a, 2, "quorin: spread: "},
        {a + " E:/1", 2, "the last argument names the drive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const cli_test::Run r = quorin("spread " + c.arguments);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

}  // namespace
