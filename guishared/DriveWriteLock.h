// A window's write to a drive, under the drive's lock: the lock the shell
// tool takes for its jobs, so that a shell job and a window of the suite (or
// two windows) never write to one drive at the same time.
#pragma once

#include <wx/window.h>

#include "platform.h"
#include "zonemap.h"

class DriveWriteLock {
public:
    // Takes the lock of drive letter (a floppy drive, or a flash drive the
    // caller opens itself) for as long as the object lives; when another
    // program holds it beyond a moment's wait, a box says so and the write
    // is not to be made (false below).
    // A job that only reads the drive (a check) takes the lock shared
    // (mode kShared): other readers may hold it too, a writer may not.
    DriveWriteLock(char letter, wxWindow* parent, host::DriveLock::Mode mode = host::DriveLock::kExclusive);
    // Takes the lock of the open drive for as long as the object lives, then
    // checks that the drive still holds the table the window works from.
    // When another program holds the lock beyond a moment's wait, or has laid
    // out another table since the drive was opened, a box says so and the
    // write is not to be made (false below). A drive whose lock cannot be
    // had at all (its file is gone) is left to the write, which reports what
    // it finds. A caller that lays out a new table itself (a format) passes
    // check_table false. A job that only reads (a check) passes mode kShared.
    DriveWriteLock(MyPartitionTable& drive, wxWindow* parent, bool check_table = true,
                   host::DriveLock::Mode mode = host::DriveLock::kExclusive);
    DriveWriteLock(const DriveWriteLock&) = delete;
    DriveWriteLock& operator=(const DriveWriteLock&) = delete;

    // Whether the write may go ahead.
    explicit operator bool() const { return may_write_; }

private:
    host::DriveLock lock_;
    bool may_write_ = false;
};
