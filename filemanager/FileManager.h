// Opening a drive letter's volume in the desktop's file manager, for the
// small `explorer` program that the formatting tool starts with
// "explorer X:".
#pragma once

#include <string>

namespace file_manager {

// The drive letter named by a command-line argument "X:" or "X" (either
// case), upper-cased; 0 for anything else.
char letter_of(const std::string& argument);

// The mount point of the device with the given major and minor number in
// the text of a mountinfo file (first mount listed wins), with the kernel's
// octal escapes undone; empty when the device is not mounted.
std::string mount_point(const std::string& mountinfo, unsigned major, unsigned minor);

// What the file manager shows for the letter: the folder that holds a drive
// image, or the mount point of a real volume, mounting it with udisksctl
// first when it is not mounted and udisksctl is there. Empty when there is
// nothing to show.
std::string folder_to_show(char letter);

}  // namespace file_manager
