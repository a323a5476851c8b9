/*
 * Gives the CLI tests their ways of running the quorin program and of laying out drive E:. Each
 * run goes through the shell with its output sent to temporary files, and those files are read
 * back into a Run and then removed. A Drive test fixture first calls Prepare, which records
 * floppy_bytes. The slot offsets, mtools arguments, dd commands and extracts that follow all
 * depend on that recorded value.
 */
#include "cli_support.h"

#include <unistd.h>

#include <fstream>

#include "zonemap.h"

namespace cli_test {

namespace {

// Runs the program as quorin and quorin_piped do.
Run run_program(const std::string& arguments, bool piped) {
    char out_name[] = "/tmp/quorin-out-XXXXXX";
    char err_name[] = "/tmp/quorin-err-XXXXXX";
    char status_name[] = "/tmp/quorin-status-XXXXXX";
    // mkstemp only reserves each unique name; the descriptor is closed at once and the shell
    // reopens the file by name.
    close(mkstemp(out_name));
    close(mkstemp(err_name));
    close(mkstemp(status_name));
    // The status of a program a signal ended is 128 and its number, as the
    // shell gives it.
    const std::string program = "env -u LANG -u LC_ALL -u LC_CTYPE " + quoted(QUORIN_PROGRAM) + " " + arguments;
    const std::string command =
        piped ? "(" + program + " 2>" + err_name + " </dev/null; echo $? >" + status_name + ") | cat >" + out_name
              : "(" + program + " >" + out_name + " 2>" + err_name + " </dev/null; status=$?; exit $status)";
    Run run;
    run.status = fixtures::run(command);
    // The leading "0" turns an empty status file into 0 rather than a std::stoi exception; "130\n"
    // reads as 130.
    if (piped) run.status = std::stoi("0" + slurp(status_name));
    run.out = slurp(out_name);
    run.err = slurp(err_name);
    unlink(out_name);
    unlink(err_name);
    unlink(status_name);
    return run;
}

}  // namespace

Run quorin(const std::string& arguments) { return run_program(arguments, false); }

Run quorin_piped(const std::string& arguments) { return run_program(arguments, true); }

Run signalled(const std::string& arguments, int signal, const std::string& ready, const std::string& environment) {
    char out_name[] = "/tmp/quorin-out-XXXXXX";
    char err_name[] = "/tmp/quorin-err-XXXXXX";
    close(mkstemp(out_name));
    close(mkstemp(err_name));
    const std::string program = "env -u LANG -u LC_ALL -u LC_CTYPE " + environment + " " + quoted(QUORIN_PROGRAM) +
                                " " + arguments + " >" + out_name + " 2>" + err_name + " </dev/null";
    const std::string condition = ready.empty() ? "true" : ready;
    const std::string command =
        program + " & pid=$!; for i in $(seq 1200); do"
                  " caught=$(sed -n 's/^SigCgt:[[:space:]]*//p' /proc/$pid/status 2>/dev/null) || break;"
                  " if [ $(( 0x${caught:-0} & 2 )) -ne 0 ] && { " + condition + "; }; then kill -" +
        std::to_string(signal) + " $pid 2>/dev/null || break; fi; sleep 0.05; done; kill -KILL $pid 2>/dev/null; wait $pid";
    Run run;
    run.status = fixtures::run(command);
    run.out = slurp(out_name);
    run.err = slurp(err_name);
    unlink(out_name);
    unlink(err_name);
    return run;
}

Run on_terminal(const std::string& arguments, const std::optional<std::string>& answer) {
    // script runs the command on a pseudo-terminal, discards its typescript into /dev/null and
    // copies what the terminal showed to its own output.
    const std::string terminal = "script -qec " + quoted(std::string(QUORIN_PROGRAM) + " " + arguments) + " /dev/null";
    Run run;
    run.status = fixtures::run(answer ? "(sleep 0.5; printf '%s\\n' " + quoted(*answer) + ") | " + terminal
                                      : terminal + " </dev/null",
                               &run.out);
    return run;
}

void Drive::Prepare(unsigned count, unsigned bytes_per_floppy, unsigned long long bytes) {
    floppy_bytes = bytes_per_floppy;
    image = folder.file("E.img");
    // Prepare must set floppy_bytes first, because SlotOffset uses it.
    PrepareDrive("E.img", count, bytes_per_floppy, bytes);
}

void Drive::PrepareDrive(const std::string& name, unsigned count, unsigned bytes_per_floppy, unsigned long long bytes) {
    folder.add(name, bytes);
    MyPartitionTable drive;
    // The disk is opened by the name's first letter, so "F.img" opens F. A failing ASSERT_TRUE
    // returns from this function and skips the remaining steps.
    ASSERT_TRUE(drive.OpenDisk(name.substr(0, 1)));
    ASSERT_TRUE(drive.CreateTable(count, bytes_per_floppy));
    ASSERT_TRUE(drive.FormatAll(true));
    drive.CloseDisk();
}

unsigned long long Drive::SlotOffset(int n) const {
    // Slots are 2048 sectors for 737280-byte floppies and 3072 sectors otherwise. With
    // 1474560-byte floppies, n = 2 gives 512 × 2 × 3072 = 3145728.
    return 512ull * n * (floppy_bytes == 737280 ? 2048 : 3072);
}

std::string Drive::Mtools(const std::string& file, int n) const {
    // "file@@offset" tells mtools where the floppy starts inside the image.
    return "-i " + quoted(file + "@@" + std::to_string(SlotOffset(n)));
}

std::string Drive::DdCommand(int n) const {
    // skip and count are in 512-byte blocks; a 1474560-byte floppy gives count=2880.
    return "dd if=" + quoted(image) + " bs=512 skip=" + std::to_string(SlotOffset(n) / 512) +
           " count=" + std::to_string(floppy_bytes / 512) + " status=none";
}

std::string Drive::Extract(int n, const std::string& name) {
    const std::string path = folder.file(name);
    const std::vector<uint8_t> bytes = fixtures::read_bytes(image, SlotOffset(n), floppy_bytes);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

std::string Drive::DriveBytes() const { return slurp(image); }

}  // namespace cli_test
