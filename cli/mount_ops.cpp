// The FUSE operations of quorin mount: each hands its call to the mounted
// drive, the session's private data.
#include "mount.h"

#include <errno.h>

namespace cli {
namespace {

// Every operation reaches the drive through the calling context's private data; on_init returns
// that same pointer, so it stays the MountedDrive the session was created with.
MountedDrive& drive() { return *static_cast<MountedDrive*>(fuse_get_context()->private_data); }

// FUSE passes no file info when a call names only a path, so the drive gets a null handle then and
// can tell a path-only call from one made on an open file.
const uint64_t* handle_of(const fuse_file_info* fi) { return fi ? &fi->fh : nullptr; }

void* on_init(fuse_conn_info*, fuse_config* config) {
    // An unlinked file goes at once; a file still open on it reads no more.
    config->hard_remove = 1;
    // Every change comes through this mount while it holds the drive's lock,
    // so what the kernel keeps of names and attributes stays true.
    config->entry_timeout = 5;
    // Both timeouts are in seconds: the kernel may answer lookups and stat calls from its cache
    // for that long without asking the drive again.
    config->attr_timeout = 5;
    return fuse_get_context()->private_data;
}

int on_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
    return drive().GetAttr(path, st, handle_of(fi));
}

// The offset is ignored and each entry is filled with offset 0, so the whole listing goes to the
// kernel in one call.
int on_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    return drive().ReadDir(path, [&](const std::string& name, bool folder) {
        struct stat st {};
        // Only the file type bits are filled in; size, times and permissions come from getattr.
        st.st_mode = folder ? S_IFDIR : S_IFREG;
        fill(buffer, name.c_str(), &st, 0, static_cast<fuse_fill_dir_flags>(0));
    });
}

// The drive stores the handle it opens in fi->fh; read, write, flush, release and fsync get it
// back from there and ignore the path.
int on_open(const char* path, fuse_file_info* fi) { return drive().Open(path, fi->flags, fi->fh); }

int on_create(const char* path, mode_t mode, fuse_file_info* fi) { return drive().Create(path, mode, fi->fh); }

int on_read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    return drive().Read(fi->fh, buffer, size, offset);
}

int on_write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    return drive().Write(fi->fh, buffer, size, offset);
}

int on_flush(const char*, fuse_file_info* fi) { return drive().Flush(fi->fh); }

int on_release(const char*, fuse_file_info* fi) { return drive().Release(fi->fh); }

int on_fsync(const char*, int, fuse_file_info* fi) { return drive().Fsync(fi->fh); }

int on_fsyncdir(const char* path, int, fuse_file_info*) { return drive().FsyncDir(path); }

int on_truncate(const char* path, off_t size, fuse_file_info* fi) {
    return drive().Truncate(path, size, handle_of(fi));
}

// The requested mode is dropped; the drive gets only the path.
int on_mkdir(const char* path, mode_t) { return drive().Mkdir(path); }

int on_unlink(const char* path) { return drive().Unlink(path); }

int on_rmdir(const char* path) { return drive().Rmdir(path); }

int on_rename(const char* from, const char* to, unsigned int flags) { return drive().Rename(from, to, flags); }

int on_utimens(const char* path, const struct timespec times[2], fuse_file_info*) {
    return drive().Utimens(path, times);
}

int on_chmod(const char* path, mode_t mode, fuse_file_info*) { return drive().Chmod(path, mode); }

// The path is ignored, so the drive gets only the owner and group.
int on_chown(const char*, uid_t uid, gid_t gid, fuse_file_info*) { return drive().Chown(uid, gid); }

int on_statfs(const char* path, struct statvfs* st) { return drive().Statfs(path, st); }

// The struct starts zeroed, so any operation not set here stays null and libfuse treats it as
// unsupported.
fuse_operations make_operations() {
    fuse_operations ops{};
    ops.init = on_init;
    ops.getattr = on_getattr;
    ops.readdir = on_readdir;
    ops.open = on_open;
    ops.create = on_create;
    ops.read = on_read;
    ops.write = on_write;
    ops.flush = on_flush;
    ops.release = on_release;
    ops.fsync = on_fsync;
    ops.fsyncdir = on_fsyncdir;
    ops.truncate = on_truncate;
    ops.mkdir = on_mkdir;
    ops.unlink = on_unlink;
    ops.rmdir = on_rmdir;
    ops.rename = on_rename;
    ops.utimens = on_utimens;
    ops.chmod = on_chmod;
    ops.chown = on_chown;
    ops.statfs = on_statfs;
    return ops;
}

}  // namespace

// The table is built once, on first call, and lives for the whole program, so FUSE may keep the
// reference for as long as the mount runs.
const fuse_operations& mount_operations() {
    static const fuse_operations ops = make_operations();
    return ops;
}

}  // namespace cli
