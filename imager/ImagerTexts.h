// Message texts that more than one part of the imaging tool shows.
#pragma once

namespace imager_text {

// A floppy drive or flash drive that does not open.
inline constexpr char kCannotOpenFloppy[] =
    "Could not open floppy disk. Make sure it is inserted and not used by other programs";
// A flash drive without this system's partition table.
inline constexpr char kNoTable[] = "Flash disk does not contain a valid virtul floppy partition table";
// The image file of page 1 cannot be created or written.
inline constexpr char kCannotCreateImage[] = "Could not create image file";
// The image file of page 2 or 3 cannot be opened.
inline constexpr char kCannotOpenImage[] = "Could not open image file";
// An operation's threads cannot be started.
inline constexpr char kCannotStart[] = "Could not start the operation";

}  // namespace imager_text
