/* Loaded into the shell tool (LD_PRELOAD) by the tests that interrupt it:
 * every PC file whose name begins with "slow-" takes 20 ms to open for
 * reading, so that a copy of a few hundred of them is surely under way when
 * the test sends its signal; with QUORIN_TEST_SLOW_WRITES set, so does every
 * pwrite (a drive's writes), for jobs that read no PC file. Each such
 * event adds one byte to the file named by QUORIN_TEST_SLOW_LOG, which the
 * test watches to know how far the copy has come. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int slow(const char* path) {
    const char* name = path ? strrchr(path, '/') : NULL;
    name = name ? name + 1 : path;
    return name && strncmp(name, "slow-", 5) == 0;
}

static void wait_a_little(void) {
    const char* log = getenv("QUORIN_TEST_SLOW_LOG");
    if (log) {
        int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            (void)!write(fd, "+", 1);
            close(fd);
        }
    }
    usleep(20000);
}

FILE* fopen(const char* path, const char* mode) {
    static FILE* (*real)(const char*, const char*);
    if (!real) real = (FILE * (*)(const char*, const char*)) dlsym(RTLD_NEXT, "fopen");
    if (slow(path) && mode && mode[0] == 'r') wait_a_little();
    return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) { return fopen(path, mode); }

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (!real) real = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
    if (getenv("QUORIN_TEST_SLOW_WRITES")) wait_a_little();
    return real(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) { return pwrite(fd, buffer, count, offset); }
