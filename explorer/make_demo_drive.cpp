// Prepares the demo flash drive that ./run.sh explorer opens: a table of 40
// floppies of 1.44M, all formatted, and on some of them folders and files
// with short, long and Japanese names, all written through the project's own
// libraries. A drive that already carries a table is left as it is.
//
//   make_demo_drive LETTER      (QUORIN_DRIVES names the drive folder)
//
// Exits 0 when the drive is prepared (now or before), 1 otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include "fatfs.h"
#include "platform.h"

namespace {

constexpr unsigned kFloppies = 40;
constexpr unsigned long long kFloppyBytes = 1474560;

// A flash-drive path written in UTF-8, as the library's code page 932.
std::string cp932(const std::string& utf8) {
    std::string out;
    if (!host::utf8_to_cp932(utf8, out)) {
        std::fprintf(stderr, "make_demo_drive: no code page 932 form for %s\n", utf8.c_str());
        return utf8;
    }
    return out;
}

bool folder(FatFs& fs, const std::string& path) {
    if (fs.MakeDirectory(cp932(path))) return true;
    std::fprintf(stderr, "make_demo_drive: cannot create %s\n", path.c_str());
    return false;
}

bool file(FatFs& fs, const std::string& path, const std::string& content) {
    FIL f;
    if (!fs.OpenFile(cp932(path), f, FA_WRITE | FA_CREATE_ALWAYS)) {
        std::fprintf(stderr, "make_demo_drive: cannot create %s\n", path.c_str());
        return false;
    }
    std::string data = content;
    bool written = data.empty() || fs.WriteFile(f, data.data(), static_cast<unsigned>(data.size()));
    bool closed = fs.CloseFile(f) == 0;
    return written && closed;
}

// Bytes that look like a binary file of the given size.
std::string filler(size_t bytes, unsigned seed) {
    std::string s(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

std::string lines(const std::string& text, int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += text + " " + std::to_string(i) + "\r\n";
    return s;
}

bool fill(FatFs& fs) {
    bool ok = true;
    // Floppy 0: a note and a folder of letters, one level deeper an archive.
    ok &= file(fs, "/0/README.TXT",
               "Demo drive of the Quorin tools.\r\nEach numbered folder at the top is one floppy.\r\n");
    ok &= folder(fs, "/0/letters");
    ok &= file(fs, "/0/letters/Dear friend.txt", lines("It has been a long time", 40));
    ok &= file(fs, "/0/letters/Thank you note.txt", lines("Thank you for the floppies", 12));
    ok &= folder(fs, "/0/letters/old");
    ok &= file(fs, "/0/letters/old/1998 to grandma.txt", lines("Greetings from the city", 25));
    ok &= folder(fs, "/0/empty folder");
    // Floppy 1: Japanese and long names.
    ok &= file(fs, "/1/日本語のメモ.txt", lines("メモ", 30));
    ok &= folder(fs, "/1/写真");
    ok &= file(fs, "/1/写真/富士山.jpg", filler(48 * 1024, 1));
    ok &= file(fs, "/1/写真/桜の季節.jpg", filler(36 * 1024, 2));
    ok &= file(fs, "/1/A rather long file name for a floppy disk.txt", lines("Long names work", 8));
    ok &= folder(fs, "/1/ドキュメント");
    ok &= file(fs, "/1/ドキュメント/議事録 2024年.txt", lines("議題", 20));
    // Floppy 2: a game with its data files.
    ok &= folder(fs, "/2/GAMES");
    ok &= file(fs, "/2/GAMES/SETUP.EXE", filler(96 * 1024, 3));
    ok &= file(fs, "/2/GAMES/LEVELS.DAT", filler(210 * 1024, 4));
    ok &= file(fs, "/2/GAMES/README.TXT", lines("Press F1 for help", 10));
    ok &= file(fs, "/2/AUTOEXEC.BAT", "@ECHO OFF\r\nPATH C:\\DOS\r\n");
    // Floppy 3: nearly full.
    ok &= file(fs, "/3/backup.bin", filler(1300 * 1024, 5));
    ok &= file(fs, "/3/backup.txt", "Backup of 1999-12-31.\r\n");
    // Floppy 7: a few files by themselves.
    ok &= file(fs, "/7/music.mid", filler(20 * 1024, 6));
    ok &= file(fs, "/7/notes.txt", lines("Verse", 16));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_drive LETTER\n");
        return 1;
    }
    const std::string letter(argv[1], 1);
    SeedSerialNumbers();
    FatFs fs;
    if (!fs.OpenDisk(letter)) {
        std::fprintf(stderr, "make_demo_drive: cannot open drive %s\n", letter.c_str());
        return 1;
    }
    if (fs.IsValidPartitionTable()) {
        fs.CloseDisk();
        return 0;
    }
    if (!fs.CreateTable(kFloppies, kFloppyBytes) || !fs.FormatAll(true)) {
        std::fprintf(stderr, "make_demo_drive: cannot lay out drive %s\n", letter.c_str());
        fs.CloseDisk();
        return 1;
    }
    fs.CloseDisk();
    // Open again, so the library sees the new table from the start.
    if (!fs.OpenDisk(letter)) return 1;
    bool ok = fill(fs);
    fs.CloseDisk();
    std::printf("make_demo_drive: drive %s holds %u floppies of 1.44M%s\n", letter.c_str(), kFloppies,
                ok ? "" : " (some demo files are missing)");
    return ok ? 0 : 1;
}
