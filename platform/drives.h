// Inside the host layer: the drive map that drives.cpp reads.
#pragma once

#include <string>
#include <vector>

#include "platform.h"

namespace host {

struct DriveInfo {
    char letter = 0;            // drive letter, A, B or D..Z
    std::string disk_path;      // the physical drive: image file or whole disk
    std::string volume_path;    // what the letter's volume opens
    unsigned sector_size = 0;   // from the image name; 0 for real devices until opened
    bool block_device = false;  // a real device
};

// The drives of this host, in letter order (A and B last for real devices).
std::vector<DriveInfo> current_drives();

// The drive of one letter; false when there is none.
bool find_drive(char letter, DriveInfo& out);

}  // namespace host
