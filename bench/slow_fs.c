/* Slow storage for the benchmarks: a file system in user space that passes every operation
 * through to a real folder after a fixed delay, as a network share or a USB disk costs a
 * fraction of a millisecond per operation. Requests are served on many threads, so operations
 * that a program keeps in flight together wait together, and names and attributes are cached by
 * the kernel for 1 s (found and missing names alike), as network file systems do by default.
 * File contents are not kept between opens: every open reads through.
 *
 *   quillmark_slow_fs [--delay-us=N] [--threads=N] SOURCE MOUNTPOINT [FUSE options]
 *
 * The delay (default 200 µs) is slept before each operation, on the thread serving it; up to
 * --threads (default 64) requests are served at once. It stays in the foreground until it is
 * unmounted (fusermount3 -u MOUNTPOINT) or sent SIGINT or SIGTERM, which unmount it too. Locks
 * are left to the kernel, which keeps them locally as it does for any FUSE mount without its
 * own. */
#define FUSE_USE_VERSION 312
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <limits.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static struct {
  unsigned delayUs;
  unsigned threads;
  char* source;
  int sourceFd;
} options = {200, 64, NULL, -1};

static void pause_(void) {
  if (options.delayUs == 0) return;
  struct timespec delay = {options.delayUs / 1000000, (long)(options.delayUs % 1000000) * 1000};
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &delay, &delay) == EINTR) {
  }
}

/* Paths arrive as "/a/b"; below the source folder they are "a/b" ("." for the root). */
static const char* below(const char* path) {
  while (*path == '/') ++path;
  return *path ? path : ".";
}

static int slowGetattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  pause_();
  const int rc = fi ? fstat((int)fi->fh, st)
                    : fstatat(options.sourceFd, below(path), st, AT_SYMLINK_NOFOLLOW);
  return rc == 0 ? 0 : -errno;
}

static int slowReadlink(const char* path, char* buffer, size_t size) {
  pause_();
  const ssize_t n = readlinkat(options.sourceFd, below(path), buffer, size - 1);
  if (n < 0) return -errno;
  buffer[n] = 0;
  return 0;
}

static int slowOpendir(const char* path, struct fuse_file_info* fi) {
  pause_();
  const int fd = openat(options.sourceFd, below(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    const int error = errno;
    close(fd);
    return -error;
  }
  fi->fh = (uint64_t)(uintptr_t)dir;
  return 0;
}

static int slowReaddir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                       struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
  (void)path;
  (void)flags;
  pause_();
  DIR* dir = (DIR*)(uintptr_t)fi->fh;
  if (offset != telldir(dir)) seekdir(dir, offset);
  for (;;) {
    errno = 0;
    struct dirent* entry = readdir(dir);
    if (!entry) return errno ? -errno : 0;
    struct stat st;
    memset(&st, 0, sizeof st);
    st.st_ino = entry->d_ino;
    st.st_mode = (mode_t)(DTTOIF(entry->d_type));
    if (fill(buffer, entry->d_name, &st, telldir(dir), 0)) return 0;
  }
}

static int slowReleasedir(const char* path, struct fuse_file_info* fi) {
  (void)path;
  pause_();
  closedir((DIR*)(uintptr_t)fi->fh);
  return 0;
}

static int slowOpen(const char* path, struct fuse_file_info* fi) {
  pause_();
  const int fd = openat(options.sourceFd, below(path), (fi->flags & ~O_NOFOLLOW) | O_CLOEXEC);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int slowCreate(const char* path, mode_t mode, struct fuse_file_info* fi) {
  pause_();
  const int fd = openat(options.sourceFd, below(path), fi->flags | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int slowRead(const char* path, char* buffer, size_t size, off_t offset,
                    struct fuse_file_info* fi) {
  (void)path;
  pause_();
  const ssize_t n = pread((int)fi->fh, buffer, size, offset);
  return n < 0 ? -errno : (int)n;
}

static int slowWrite(const char* path, const char* buffer, size_t size, off_t offset,
                     struct fuse_file_info* fi) {
  (void)path;
  pause_();
  const ssize_t n = pwrite((int)fi->fh, buffer, size, offset);
  return n < 0 ? -errno : (int)n;
}

static int slowFlush(const char* path, struct fuse_file_info* fi) {
  (void)path;
  (void)fi;
  pause_();
  return 0;
}

static int slowRelease(const char* path, struct fuse_file_info* fi) {
  (void)path;
  pause_();
  close((int)fi->fh);
  return 0;
}

static int slowUtimens(const char* path, const struct timespec times[2],
                       struct fuse_file_info* fi) {
  pause_();
  const int rc = fi ? futimens((int)fi->fh, times)
                    : utimensat(options.sourceFd, below(path), times, AT_SYMLINK_NOFOLLOW);
  return rc == 0 ? 0 : -errno;
}

static int slowTruncate(const char* path, off_t size, struct fuse_file_info* fi) {
  pause_();
  int rc;
  if (fi) {
    rc = ftruncate((int)fi->fh, size);
  } else {
    const int fd = openat(options.sourceFd, below(path), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    rc = ftruncate(fd, size);
    close(fd);
  }
  return rc == 0 ? 0 : -errno;
}

static int slowChmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
  pause_();
  const int rc = fi ? fchmod((int)fi->fh, mode) : fchmodat(options.sourceFd, below(path), mode, 0);
  return rc == 0 ? 0 : -errno;
}

static int slowUnlink(const char* path) {
  pause_();
  return unlinkat(options.sourceFd, below(path), 0) == 0 ? 0 : -errno;
}

static int slowMkdir(const char* path, mode_t mode) {
  pause_();
  return mkdirat(options.sourceFd, below(path), mode) == 0 ? 0 : -errno;
}

static int slowRmdir(const char* path) {
  pause_();
  return unlinkat(options.sourceFd, below(path), AT_REMOVEDIR) == 0 ? 0 : -errno;
}

static int slowRename(const char* from, const char* to, unsigned int flags) {
  pause_();
  if (flags) return -EINVAL;
  return renameat(options.sourceFd, below(from), options.sourceFd, below(to)) == 0 ? 0 : -errno;
}

static int slowStatfs(const char* path, struct statvfs* st) {
  (void)path;
  pause_();
  return fstatvfs(options.sourceFd, st) == 0 ? 0 : -errno;
}

static void* slowInit(struct fuse_conn_info* conn, struct fuse_config* cfg) {
  (void)conn;
  cfg->use_ino = 1;
  cfg->entry_timeout = 1.0;
  cfg->negative_timeout = 1.0;
  cfg->attr_timeout = 1.0;
  cfg->kernel_cache = 0;
  return NULL;
}

static const struct fuse_operations operations = {
    .getattr = slowGetattr,
    .readlink = slowReadlink,
    .mkdir = slowMkdir,
    .unlink = slowUnlink,
    .rmdir = slowRmdir,
    .rename = slowRename,
    .chmod = slowChmod,
    .truncate = slowTruncate,
    .open = slowOpen,
    .read = slowRead,
    .write = slowWrite,
    .statfs = slowStatfs,
    .flush = slowFlush,
    .release = slowRelease,
    .opendir = slowOpendir,
    .readdir = slowReaddir,
    .releasedir = slowReleasedir,
    .init = slowInit,
    .create = slowCreate,
    .utimens = slowUtimens,
};

static const struct fuse_opt optionSpecs[] = {
    {"--delay-us=%u", offsetof(__typeof__(options), delayUs), 0},
    {"--threads=%u", offsetof(__typeof__(options), threads), 0},
    FUSE_OPT_END,
};

/* The first argument that is not an option is the source folder; the rest go to FUSE. */
static int takeSource(void* data, const char* arg, int key, struct fuse_args* args) {
  (void)data;
  (void)args;
  if (key == FUSE_OPT_KEY_NONOPT && !options.source) {
    options.source = realpath(arg, NULL);
    if (!options.source) {
      perror(arg);
      exit(1);
    }
    return 0;
  }
  return 1;
}

int main(int argc, char** argv) {
  struct fuse_args args = FUSE_ARGS_INIT(argc, argv);
  if (fuse_opt_parse(&args, &options, optionSpecs, takeSource) != 0 || !options.source) {
    fprintf(stderr, "usage: %s [--delay-us=N] [--threads=N] SOURCE MOUNTPOINT [FUSE options]\n",
            argv[0]);
    return 2;
  }
  options.sourceFd = open(options.source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (options.sourceFd < 0) {
    perror(options.source);
    return 1;
  }
  struct fuse_cmdline_opts cmdline;
  if (fuse_parse_cmdline(&args, &cmdline) != 0 || !cmdline.mountpoint) {
    fprintf(stderr, "%s: no mount point\n", argv[0]);
    return 2;
  }
  umask(0);
  int status = 1;
  struct fuse* fuse = fuse_new(&args, &operations, sizeof operations, NULL);
  if (fuse && fuse_mount(fuse, cmdline.mountpoint) == 0) {
    if (fuse_set_signal_handlers(fuse_get_session(fuse)) == 0) {
      struct fuse_loop_config* loop = fuse_loop_cfg_create();
      fuse_loop_cfg_set_max_threads(loop, options.threads);
      fuse_loop_cfg_set_idle_threads(loop, options.threads);
      status = fuse_loop_mt(fuse, loop) == 0 ? 0 : 1;
      fuse_loop_cfg_destroy(loop);
      fuse_remove_signal_handlers(fuse_get_session(fuse));
    }
    fuse_unmount(fuse);
  }
  if (fuse) fuse_destroy(fuse);
  free(cmdline.mountpoint);
  fuse_opt_free_args(&args);
  return status;
}
