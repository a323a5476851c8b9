// The helper programs that are built and installed beside the tools, such as
// `explorer`, which opens a drive in the desktop's file manager. A tool starts
// them from its own folder, never through PATH: neither the folder it was
// started from nor another program of the same name on PATH decides what runs.
#pragma once

#include <string>

// Full path of the program of this name in the folder of the running program
// (found from /proc/self/exe, so also after the program has been moved or
// installed); empty when that folder cannot be told.
std::string helper_program(const std::string& name);
