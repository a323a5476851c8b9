// quorin: every job of the windowed tools, from a shell.
#include "cli.h"
#include "commands.h"

int main(int argc, char** argv) {
    // Each floppy formatted draws its own volume serial.
    SeedSerialNumbers();
    cli::Cli run;
    CLI::App app("quorin: a USB flash drive as a row of floppy disks, from the shell.\n"
                 "Drives are named by letter (E:); E:/3/dir/a.txt is a path inside floppy 3\n"
                 "(floppies are numbered from 0, as the explorer and the imaging tool number them;\n"
                 "the formatting tool shows them from 1); any other path is a path of this computer.",
                 "quorin");
    app.set_version_flag("--version", std::string("quorin ") + QUORIN_VERSION);
    app.require_subcommand(0, 1);
    // The options every subcommand takes may come before or after its name.
    app.fallthrough();
    run.AddCommonOptions(app);
    cli::add_info_commands(app, run);
    cli::add_file_commands(app, run);
    cli::add_drive_commands(app, run);
    cli::add_copy_command(app, run);
    cli::add_edit_commands(app, run);
    cli::add_find_command(app, run);
    cli::add_spread_command(app, run);
    cli::add_check_command(app, run);
    cli::add_image_commands(app, run);
    cli::add_mount_command(app, run);
    return run.Main(app, argc, argv);
}
