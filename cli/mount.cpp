// mount: a drive's floppies as folders of one tree that every program of the
// PC works on, through FUSE, until the tree is unmounted.
#include "mount.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "commands.h"

namespace cli {

// ---- The log --------------------------------------------------------------------

MountLog::~MountLog() {
    if (fd_ >= 0) close(fd_);
    if (syslog_) closelog();
}

void MountLog::ToStandardError() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    syslog_ = false;
}

void MountLog::ToFile(int fd) {
    fd_ = fd;
    syslog_ = false;
}

void MountLog::ToSyslog() {
    openlog("quorin", LOG_PID, LOG_USER);
    syslog_ = true;
}

void MountLog::Say(const std::string& what, const std::string& why) {
    std::string line = what;
    if (!what.empty() && !why.empty()) line += what.back() == ':' ? " " : ": ";
    line += why;
    if (syslog_) {
        syslog(LOG_ERR, "%s", line.c_str());
        return;
    }
    line = "quorin: " + line + "\n";
    if (fd_ >= 0) {
        // One write a line, so that lines of two runs appending to one log
        // never mix.
        if (write(fd_, line.data(), line.size()) < 0) return;
        return;
    }
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

namespace {

struct MountOptions {
    std::string drive;
    std::string mountpoint;
    bool read_only = false;
    bool foreground = false;
    std::vector<std::string> options;  // -o OPTION,...: FUSE's own mount options
    std::string log;                   // --log FILE
};

// What libfuse and fusermount3 say on standard error while call runs,
// caught so that the run says it in its own single line. The first line of
// it into said.
template <typename Call>
auto caught(Call call, std::string& said) -> decltype(call()) {
    std::fflush(stderr);
    FILE* sink = std::tmpfile();
    const int saved = dup(STDERR_FILENO);
    if (sink && saved >= 0) dup2(fileno(sink), STDERR_FILENO);
    auto result = call();
    std::fflush(stderr);
    if (sink && saved >= 0) {
        dup2(saved, STDERR_FILENO);
        std::rewind(sink);
        char line[512] = "";
        if (std::fgets(line, sizeof line, sink)) said = line;
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    }
    if (saved >= 0) close(saved);
    if (sink) std::fclose(sink);
    return result;
}

void mount(Cli& cli, const MountOptions& o) {
    char letter;
    if (!ParseDrive(o.drive, letter)) throw UsageError("not a drive: \"" + o.drive + "\" (name one as E:)");
    const std::string name = DriveName(letter);
    char resolved[PATH_MAX];
    struct stat folder {};
    if (!realpath(o.mountpoint.c_str(), resolved) || stat(resolved, &folder) != 0) {
        cli.Fail(o.mountpoint, std::strerror(errno));
        return;
    }
    if (!S_ISDIR(folder.st_mode)) {
        cli.Fail(o.mountpoint, "not a folder");
        return;
    }
    const std::string mountpoint = resolved;
    if (access("/dev/fuse", F_OK) != 0) {
        cli.Fail("mount", "FUSE is not usable here: /dev/fuse is missing (is the fuse module loaded?)");
        return;
    }
    int log_fd = -1;
    if (!o.log.empty()) {
        log_fd = open(o.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (log_fd < 0) {
            cli.Fail(o.log, std::strerror(errno));
            return;
        }
    }
    MountLog log;
    if (log_fd >= 0 && o.foreground) log.ToFile(log_fd);

    OpenDrive drive;
    if (!drive.Open(cli, letter, o.read_only ? host::DriveLock::kShared : host::DriveLock::kExclusive, true)) {
        if (log_fd >= 0 && !o.foreground) close(log_fd);
        return;
    }
    const std::string sectors = SectorSizeWhy(drive);
    if (!sectors.empty()) {
        cli.Fail(name, sectors);
        if (log_fd >= 0 && !o.foreground) close(log_fd);
        return;
    }
    MountedDrive tree(drive, o.read_only, log);

    std::vector<std::string> words = {"quorin", "-o", "fsname=quorin:" + name, "-o", "subtype=quorin",
                                      "-o", "default_permissions"};
    if (o.read_only) words.insert(words.end(), {"-o", "ro"});
    for (const std::string& option : o.options) words.insert(words.end(), {"-o", option});
    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    for (const std::string& word : words) fuse_opt_add_arg(&args, word.c_str());
    std::string said;
    fuse* session = caught([&] { return fuse_new(&args, &mount_operations(), sizeof(fuse_operations), &tree); }, said);
    fuse_opt_free_args(&args);
    if (!session) {
        cli.Fail("mount", "the FUSE options were refused" + (said.empty() ? "" : ": " + said));
        if (log_fd >= 0 && !o.foreground) close(log_fd);
        return;
    }
    const int mounted = caught([&] { return fuse_mount(session, mountpoint.c_str()); }, said);
    if (mounted != 0) {
        cli.Fail("mount", "FUSE is not usable here" + (said.empty() ? "" : ": " + said));
        fuse_destroy(session);
        if (log_fd >= 0 && !o.foreground) close(log_fd);
        return;
    }
    // SIGTERM, SIGINT and SIGHUP end the session; the tree is then written
    // out and unmounted.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    fuse_session* events = fuse_get_session(session);
    fuse_set_signal_handlers(events);
    if (!o.foreground) {
        // The caller's command returns here, with the tree mounted; this
        // process goes on in the background.
        fuse_daemonize(0);
        if (log_fd >= 0) {
            dup2(log_fd, STDERR_FILENO);
            log.ToFile(log_fd);
        } else {
            log.ToSyslog();
        }
    }
    const int loop = fuse_loop(session);
    const int finished = tree.Finish();
    fuse_remove_signal_handlers(events);
    fuse_unmount(session);
    fuse_destroy(session);
    // The loop gives the number of the signal that ended it, or minus an
    // errno value when it failed.
    if (loop < 0 || finished != 0) cli.Fail(name, "the mount did not end cleanly");
}

}  // namespace

void add_mount_command(CLI::App& app, Cli& cli) {
    auto o = std::make_shared<MountOptions>();
    CLI::App* command = app.add_subcommand(
        "mount", "Mount every floppy of a drive as a folder (MOUNTPOINT/3 is E:/3), for every program of the PC");
    command->add_option("DRIVE", o->drive, "The drive (E:)")->required();
    command->add_option("MOUNTPOINT", o->mountpoint, "An existing folder to mount the drive on")->required();
    command->add_flag("--read-only", o->read_only, "Mount for reading only; nothing on the drive changes");
    command->add_flag("--foreground", o->foreground, "Stay in the foreground until unmounted (else return once mounted)");
    command->add_option("-o", o->options, "Mount options for FUSE, as other FUSE tools take them (allow_other, ...)")
        ->type_name("OPTION,...");
    command->add_option("--log", o->log, "In the background, append errors to FILE (default: syslog)")
        ->type_name("FILE");
    cli.AddCommonOptions(*command);
    cli.OnRun(command, [&cli, o] { mount(cli, *o); });
}

}  // namespace cli
