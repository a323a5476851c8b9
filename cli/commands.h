// The subcommands of the shell tool, each group in a source file of its own,
// each registered on the program's command line by its add_ function.
#pragma once

#include "cli.h"

namespace cli {

void add_info_commands(CLI::App& app, Cli& cli);  // drives, floppies
void add_file_commands(CLI::App& app, Cli& cli);  // ls, cat
void add_drive_commands(CLI::App& app, Cli& cli);  // format, activate
void add_copy_command(CLI::App& app, Cli& cli);    // cp
void add_edit_commands(CLI::App& app, Cli& cli);   // mkdir, rm, mv
void add_find_command(CLI::App& app, Cli& cli);    // find
void add_spread_command(CLI::App& app, Cli& cli);  // spread
void add_check_command(CLI::App& app, Cli& cli);  // check
void add_image_commands(CLI::App& app, Cli& cli);  // image get, image put
void add_mount_command(CLI::App& app, Cli& cli);   // mount

}  // namespace cli
