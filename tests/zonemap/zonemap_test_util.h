// Shared by the partition table tests: a drive object opened on an image of a
// temporary drive folder, with the console captured where asked.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "drive_folder.h"
#include "zonemap.h"

// Gives tests a look at the members the class keeps to itself.
struct InspectTable : MyPartitionTable {
    HANDLE handle() const { return volume_handle; }
};

// Runs fn with standard output captured and returns what it printed.
template <typename Fn>
std::string console_of(Fn fn) {
    testing::internal::CaptureStdout();
    fn();
    return testing::internal::GetCapturedStdout();
}
