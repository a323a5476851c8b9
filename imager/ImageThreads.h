// The three image transfers of the imaging tool, each a joinable worker
// thread that runs behind the waiting dialog.
//
// Floppy image file: the floppy's sectors one after the other, sector 0
// first, each as many bytes as the device's sector size; no header and no
// trailer. A reader takes the file size in bytes divided by the target's
// sector size, rounded down, as the image's sector count.
//
// A thread never touches a window: its messages and its size question are
// shown on the GUI thread, in the order asked, and the question blocks it
// until answered. Its only result is the success flag, set true at the very
// end of a complete run and never set false; the handler that started it
// reads the flag once the thread has ended.
#pragma once

#include <wx/thread.h>

#include <string>

// Copies every sector of a floppy drive into a new image file.
class ThreadCreateImage : public wxThread {
public:
    ThreadCreateImage() : wxThread(wxTHREAD_JOINABLE) {}

    std::string device_path;  // the floppy's device path, "\\.\A:" or "\\.\B:"
    std::string image_path;   // PC path (host bytes) of the image file to create (replaced if it exists)
    bool* success = nullptr;  // the handler's flag, set true after a complete run

protected:
    ExitCode Entry() override;
};

// Copies an image file onto a floppy drive.
class ThreadWriteImage : public wxThread {
public:
    ThreadWriteImage() : wxThread(wxTHREAD_JOINABLE) {}

    std::string device_path;  // the destination floppy's device path
    std::string image_path;   // PC path (host bytes) of the image file to read
    bool* success = nullptr;  // the handler's flag, set true after a complete run

protected:
    ExitCode Entry() override;
};

// Copies an image file into one floppy slot of a prepared flash drive.
class ThreadWriteImageVirtual : public wxThread {
public:
    ThreadWriteImageVirtual() : wxThread(wxTHREAD_JOINABLE) {}

    std::string drive;        // the flash drive's letter as the drive list shows it ("E")
    std::string image_path;   // PC path (host bytes) of the image file to read
    int partition = 0;        // 0-based table index of the target floppy
    bool* success = nullptr;  // the handler's flag, set true after a complete run

protected:
    ExitCode Entry() override;
};
