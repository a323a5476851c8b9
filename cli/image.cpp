// image get and image put: floppy images between files of this computer and
// the floppies, a flash drive's (E:/3) or a floppy drive's (A:).
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "commands.h"
#include "image_transfer.h"

namespace cli {
namespace {

// Bytes per device transfer: on a flash drive a 1.44M floppy goes in one; a
// floppy drive, which reads a track in a fraction of a second, shows its
// progress and heeds a stop every few tracks.
constexpr size_t kFlashBuffer = 4 << 20;
constexpr size_t kFloppyDriveBuffer = 64 << 10;

// A floppy named on the command line.
struct Floppy {
    char letter = 0;
    int number = -1;  // the flash drive's floppy; -1 for a floppy drive (A:, B:)
    bool in_drive() const { return number < 0; }
    // As messages name it: "A:", "E:/3".
    std::string Name() const { return in_drive() ? DriveName(letter) : DriveName(letter) + "/" + std::to_string(number); }
    std::string DevicePath() const { return std::string("\\\\.\\") + letter + ":"; }
};

// Reads a floppy argument: "A:" or "B:" (a floppy drive), or a flash drive's
// floppy as "E:3" or "E:/3". A usage error for anything else.
Floppy parse_floppy(const std::string& text) {
    Floppy floppy;
    if (ParseDrive(text, floppy.letter)) {
        if (floppy.letter == 'A' || floppy.letter == 'B') return floppy;
        throw UsageError(text + " names a drive: name one of its floppies, as in " + DriveName(floppy.letter) + "/0");
    }
    std::string form = text;
    // "E:3" is "E:/3".
    if (form.size() > 2 && form[1] == ':' && form[2] != '/') form.insert(2, "/");
    Location where;
    std::string why;
    if (!ParseLocation(form, where, why)) throw UsageError(text + ": " + why);
    if (!where.on_drive || where.floppy < 0 || !where.names.empty() || where.letter == 'A' || where.letter == 'B')
        throw UsageError(text + ": not a floppy (name a floppy drive, A:, or a flash drive's floppy, as in E:/3)");
    floppy.letter = where.letter;
    floppy.number = where.floppy;
    return floppy;
}

// An image file argument: a file of this computer, never a flash-drive path.
void check_image_argument(const std::string& text) {
    Location where;
    std::string why;
    if (ParseLocation(text, where, why) && where.on_drive)
        throw UsageError(text + ": an image is a file of this computer, not a flash-drive path");
}

std::string bytes_text(uint64_t bytes) { return std::to_string(bytes) + " bytes (" + SizeText(bytes) + ")"; }

// "floppy 10", "floppies 10-12".
std::string floppies_text(int first, size_t count) {
    if (count == 1) return "floppy " + std::to_string(first);
    return "floppies " + std::to_string(first) + "-" + std::to_string(first + static_cast<int>(count) - 1);
}

// Why a transfer did not end complete, in the shell tool's words; what
// names the floppy or the image file it is about.
void say_failure(Cli& cli, const ImageOutcome& outcome, const Floppy& floppy, const std::string& image, bool writes) {
    const std::string device = floppy.in_drive() ? "floppy drive" : "drive";
    const std::string error = outcome.error ? std::string(": ") + std::strerror(outcome.error) : std::string();
    switch (outcome.failure) {
    case ImageFailure::kNone: break;
    case ImageFailure::kCannotOpenDevice:
        cli.Fail(floppy.Name(), "the " + device + " could not be opened" +
                                    (floppy.in_drive() ? " (is a floppy inserted?)" : ""));
        return;
    case ImageFailure::kNoTable:
        cli.Fail(DriveName(floppy.letter), "the drive has no floppies (it is not prepared; see quorin format)");
        return;
    case ImageFailure::kNoSuchFloppy: cli.Fail(floppy.Name(), "no such floppy"); return;
    case ImageFailure::kSlotOutside:
        cli.Fail(floppy.Name(), "the drive's table places this floppy over the table or past the drive's end");
        return;
    case ImageFailure::kCannotOpenImage: cli.Fail(image, "the image file could not be opened"); return;
    case ImageFailure::kCannotReadImage:
        cli.Fail(image, "the image file could not be read to its end; " + floppy.Name() + " is partly written");
        return;
    case ImageFailure::kCannotCreateImage:
        cli.Fail(image, "the image file could not be written");
        return;
    case ImageFailure::kSeek:
    case ImageFailure::kRead:
        cli.Fail(floppy.Name(), (writes ? "writing the floppy failed" : "reading the floppy failed") + error);
        return;
    case ImageFailure::kWrite:
        cli.Fail(floppy.Name(), "writing the floppy failed" + error + "; it is partly written");
        return;
    }
    cli.Fail(floppy.Name(), "the transfer failed");
}

// A floppy's size where an image is to go.
struct TargetSize {
    uint64_t sectors = 0;
    unsigned sector_size = 0;
};

// Checks an image file against the floppy it is to be written into; says
// why not and returns false when it is not the floppy's size.
bool image_fits(Cli& cli, const std::string& image, const Floppy& floppy, const TargetSize& target) {
    uint64_t bytes = 0;
    if (!MeasureImageFile(image, bytes)) {
        cli.Fail(image, errno == ESPIPE ? std::string("not an image file: an image to put is a regular file or a block "
                                                      "device, not a pipe or FIFO")
                                        : std::string("the image file could not be opened: ") + std::strerror(errno));
        return false;
    }
    if (ImageFitsTarget(bytes, target.sectors, target.sector_size)) return true;
    cli.Fail(image, "the image holds " + bytes_text(bytes) + ", " + floppy.Name() + " holds " +
                        bytes_text(target.sectors * target.sector_size));
    return false;
}

// The hooks of the shell tool's transfers: the buffer for the floppy's kind,
// images written aside, progress in bytes where asked, no size question
// (every size was checked before the first write: one that is not the
// floppy's, which could only come from a file changed meanwhile, is not
// written), a stop at the next safe point after SIGINT or SIGTERM.
ImageTransferHooks shell_hooks(Cli& cli, const Floppy& floppy, Progress* bytes) {
    ImageTransferHooks hooks;
    hooks.buffer_bytes = floppy.in_drive() ? kFloppyDriveBuffer : kFlashBuffer;
    hooks.replace_when_complete = true;
    hooks.stop = [&cli] { return cli.Interrupted() != 0; };
    if (bytes) hooks.progress = [bytes](uint64_t done, uint64_t) { bytes->Update(done); };
    return hooks;
}

// ---- image get ------------------------------------------------------------------

void image_get(Cli& cli, const std::string& source, const std::string& image) {
    const Floppy floppy = parse_floppy(source);
    check_image_argument(image);
    ImageOutcome outcome;
    if (floppy.in_drive()) {
        host::DriveLock lock;
        if (!TakeDriveLock(cli, floppy.letter, host::DriveLock::kShared, lock)) return;
        uint64_t sectors = 0;
        unsigned sector_size = 0;
        MeasureFloppyDrive(floppy.DevicePath(), sectors, sector_size);
        Progress progress(cli, sectors * sector_size, "bytes");
        outcome = ImageFromFloppyDrive(floppy.DevicePath(), image, shell_hooks(cli, floppy, &progress));
    } else {
        OpenDrive drive;
        if (!drive.Open(cli, floppy.letter, host::DriveLock::kShared, true)) return;
        MyPartitionTable& table = drive.fs();
        PartitionEntry entry{};
        FindFloppySlot(table, floppy.number, entry);
        Progress progress(cli, 1ull * entry.sector_count * drive.sector_size(), "bytes");
        outcome = ImageFromFlashFloppy(table, floppy.number, image, shell_hooks(cli, floppy, &progress));
    }
    if (outcome.result == ImageResult::kStopped) {
        // A pipe or device has taken what came before the stop.
        struct stat st;
        const bool stream = stat(image.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode));
        cli.Stopped("the end of " + floppy.Name() + " (" + image +
                    (stream ? " took a part of it only)" : " was not written)"));
    } else if (outcome.result != ImageResult::kComplete) {
        say_failure(cli, outcome, floppy, image, false);
    }
}

// ---- image put ------------------------------------------------------------------

// One image onto the floppy in a floppy drive.
void put_into_floppy_drive(Cli& cli, const std::string& image, const Floppy& floppy, bool yes) {
    host::DriveLock lock;
    if (!TakeDriveLock(cli, floppy.letter, host::DriveLock::kExclusive, lock)) return;
    TargetSize target;
    if (!MeasureFloppyDrive(floppy.DevicePath(), target.sectors, target.sector_size)) {
        say_failure(cli, ImageOutcome{ImageResult::kFailed, ImageFailure::kCannotOpenDevice}, floppy, image, true);
        return;
    }
    if (!image_fits(cli, image, floppy, target)) {
        cli.Fail(floppy.Name(), "nothing was written");
        return;
    }
    if (!cli.Confirm(floppy.Name(), "Write " + image + " onto the floppy in " + floppy.Name() +
                                        "? What it holds is lost.", yes))
        return;
    Progress progress(cli, target.sectors * target.sector_size, "bytes");
    const ImageOutcome outcome = ImageToFloppyDrive(image, floppy.DevicePath(), shell_hooks(cli, floppy, &progress));
    progress.Finish();
    if (outcome.result == ImageResult::kStopped)
        cli.Stopped(floppy.Name() + ": nothing was written");
    else if (outcome.result == ImageResult::kDeclined)
        image_fits(cli, image, floppy, target);
    else if (outcome.result != ImageResult::kComplete)
        say_failure(cli, outcome, floppy, image, true);
}

// Images into floppies first, first + 1, ... of a flash drive: all of them
// checked before the first is written, and a stop between two floppies.
void put_into_flash_drive(Cli& cli, const std::vector<std::string>& images, const Floppy& first, bool yes) {
    OpenDrive drive;
    if (!drive.Open(cli, first.letter, host::DriveLock::kExclusive, true)) return;
    MyPartitionTable& table = drive.fs();
    const std::string drive_name = DriveName(first.letter);
    const int floppies = table.CountEntries();
    auto floppy_of = [&first](size_t i) {
        Floppy f = first;
        f.number = first.number + static_cast<int>(i);
        return f;
    };
    if (first.number >= floppies) {
        cli.Fail(first.Name(), "no such floppy (" + drive_name + " has " + std::to_string(floppies) +
                                   (floppies == 1 ? " floppy" : " floppies") + ")");
        return;
    }
    if (images.size() > static_cast<size_t>(floppies - first.number)) {
        cli.Fail(drive_name, std::to_string(images.size()) + " images do not fit into " +
                                 floppies_text(first.number, floppies - first.number) + ", the last of " +
                                 drive_name + "; nothing was written");
        return;
    }
    bool all_fit = true;
    for (size_t i = 0; i < images.size(); ++i) {
        const Floppy floppy = floppy_of(i);
        PartitionEntry entry{};
        const ImageFailure failure = FindFloppySlot(table, floppy.number, entry);
        if (failure != ImageFailure::kNone) {
            say_failure(cli, ImageOutcome{ImageResult::kFailed, failure}, floppy, images[i], true);
            all_fit = false;
            continue;
        }
        all_fit = image_fits(cli, images[i], floppy, TargetSize{entry.sector_count, drive.sector_size()}) && all_fit;
    }
    if (!all_fit) {
        cli.Fail(drive_name, "nothing was written");
        return;
    }
    const std::string which = floppies_text(first.number, images.size()) + " of " + drive_name;
    const std::string question =
        images.size() == 1 ? "Write " + images[0] + " into " + which + "? What it holds is lost."
                           : "Write " + std::to_string(images.size()) + " images into " + which + "? What they hold is lost.";
    if (!cli.Confirm(drive_name, question, yes)) return;

    // One image: its bytes; several: the floppies done.
    const bool several = images.size() > 1;
    Progress progress(cli, several ? images.size() : 1ull * table.GetEntry(first.number)->sector_count * drive.sector_size(),
                      several ? "floppies" : "bytes");
    for (size_t i = 0; i < images.size(); ++i) {
        const Floppy floppy = floppy_of(i);
        const ImageOutcome outcome =
            cli.Interrupted() ? ImageOutcome{ImageResult::kStopped}
                              : ImageToFlashFloppy(images[i], table, floppy.number,
                                                   shell_hooks(cli, floppy, several ? nullptr : &progress));
        if (outcome.result == ImageResult::kStopped) {
            progress.Finish();
            cli.Stopped("floppy " + std::to_string(floppy.number) + " of " + drive_name + " (" + std::to_string(i) +
                        " of " + std::to_string(images.size()) + " images written)");
            return;
        }
        if (outcome.result == ImageResult::kDeclined)
            image_fits(cli, images[i], floppy, TargetSize{table.GetEntry(floppy.number)->sector_count, drive.sector_size()});
        else if (outcome.result != ImageResult::kComplete)
            say_failure(cli, outcome, floppy, images[i], true);
        if (several) progress.Update(i + 1);
    }
}

void image_put(Cli& cli, const std::vector<std::string>& images, const std::string& destination, bool yes) {
    if (images.empty()) throw UsageError("FILE is required");
    const Floppy target = parse_floppy(destination);
    for (const std::string& image : images) check_image_argument(image);
    if (target.in_drive()) {
        if (images.size() != 1) throw UsageError("a floppy drive takes one image");
        put_into_floppy_drive(cli, images[0], target, yes);
    } else {
        put_into_flash_drive(cli, images, target, yes);
    }
}

}  // namespace

void add_image_commands(CLI::App& app, Cli& cli) {
    CLI::App* image = app.add_subcommand("image", "Floppy images: copy a floppy into an image file, or image files onto floppies");
    image->require_subcommand(1);

    CLI::App* get = image->add_subcommand("get", "Copy a floppy into an image file");
    auto source = std::make_shared<std::string>();
    auto file = std::make_shared<std::string>();
    get->add_option("FLOPPY", *source, "The floppy: a flash drive's (E:/3 or E:3), or the one in a floppy drive (A:)")
        ->required();
    get->add_option("FILE", *file,
                    "The image file to write (an existing one, or the one a link points at, is replaced once the copy "
                    "is complete; a pipe or device such as /dev/stdout takes the image as it comes)")
        ->required();
    cli.OnRun(get, [&cli, source, file] { image_get(cli, *source, *file); });

    CLI::App* put = image->add_subcommand("put", "Write image files onto floppies; what the floppies held is lost");
    auto images = std::make_shared<std::vector<std::string>>();
    auto target = std::make_shared<std::string>();
    auto yes = std::make_shared<bool>(false);
    // The parser hands every positional to the first list; its last one is
    // the floppy, handed on before the parser checks that one was given.
    auto floppy = std::make_shared<CLI::Option*>(nullptr);
    put->add_option_function<std::vector<std::string>>(
           "FILE",
           [images, floppy](const std::vector<std::string>& given) {
               const bool last_is_floppy = (*floppy)->count() == 0;
               images->assign(given.begin(), given.end() - (last_is_floppy ? 1 : 0));
               if (last_is_floppy) (*floppy)->add_result(given.back());
           },
           "The image files")
        ->required();
    *floppy = put->add_option("FLOPPY", *target,
                              "The first floppy: a flash drive's (E:/3 or E:3; the images go into floppies 3, 4, "
                              "...), or a floppy drive (A:, one image)")
                  ->required();
    put->add_flag("--yes,-y", *yes, "Write without asking");
    cli.OnRun(put, [&cli, images, target, yes] { image_put(cli, *images, *target, *yes); });
    cli.AddCommonOptions(*image);
    cli.AddCommonOptions(*get);
    cli.AddCommonOptions(*put);
}

}  // namespace cli
