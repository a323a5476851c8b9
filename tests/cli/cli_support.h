// Running the shell tool as a user runs it, on a temporary drive folder.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "drive_folder.h"

namespace cli_test {

// What one run of the program left.
struct Run {
    int status = -1;   // exit status; 128 + n after signal n
    std::string out;   // standard output
    std::string err;   // standard error
};

// Runs "quorin ARGUMENTS" through /bin/sh (so ARGUMENTS may quote, redirect
// and pipe) with QUORIN_DRIVES at the drive folder, in the POSIX locale,
// with standard input from /dev/null.
Run quorin(const std::string& arguments);
// The same with standard output a pipe, which another process reads.
Run quorin_piped(const std::string& arguments);
// Runs quorin ARGUMENTS on a terminal of its own (script(1)); out holds what
// the terminal showed. An answer is typed once the program has started;
// without one its input ends at once.
Run on_terminal(const std::string& arguments, const std::optional<std::string>& answer = std::nullopt);

// Runs "quorin ARGUMENTS" as quorin does, in the background, and sends it
// signal every 50 ms until it ends: from the moment it catches SIGINT (its
// bit in the SigCgt mask of /proc/PID/status; one sent sooner could reach
// the job before the shell set it to ignore SIGINT, and end it unheard) and
// once the shell condition ready holds (always, when empty; $i counts the
// 50 ms steps since the start, so "[ $i -ge 20 ]" waits a second). environment
// goes before the program ("LD_PRELOAD=..."). A run that outlives 60 s is
// killed (status 137).
Run signalled(const std::string& arguments, int signal, const std::string& ready = "",
              const std::string& environment = "");

// A file's whole content, a text's shell-quoted form.
using fixtures::quoted;
using fixtures::slurp;

// A drive folder with drive E: of the given size, laid out with count
// floppies of floppy_bytes and every floppy formatted by the program itself.
class Drive : public ::testing::Test {
protected:
    // The same, under the short names the tests write them by.
    static std::string Q(const std::string& text) { return quoted(text); }
    static std::string Slurp(const std::string& path) { return slurp(path); }
    void Prepare(unsigned count = 8, unsigned floppy_bytes = 1474560, unsigned long long bytes = 64ull << 20);
    // Another drive of the folder, by its image file's name ("F.img",
    // "G.4096.img"), laid out and formatted as Prepare lays out E:.
    void PrepareDrive(const std::string& name, unsigned count, unsigned floppy_bytes, unsigned long long bytes);
    // Byte offset of floppy n's slot on E: (512-byte sectors).
    unsigned long long SlotOffset(int n) const;
    // "-i E.img@@offset" for mtools on floppy n; on floppy n of another
    // drive's image file laid out as E: is.
    std::string Mtools(int n) const { return Mtools(image, n); }
    std::string Mtools(const std::string& file, int n) const;
    // The dd command that cuts floppy n's slot out of E:, as a user would;
    // the caller adds where the bytes go.
    std::string DdCommand(int n) const;
    // Floppy n's bytes cut out of E: into a file of its own; its path.
    std::string Extract(int n, const std::string& name);
    // The whole of E:, for comparing before and after.
    std::string DriveBytes() const;

    fixtures::DriveFolder folder;
    std::string image;              // E.img
    unsigned floppy_bytes = 0;
};

}  // namespace cli_test
