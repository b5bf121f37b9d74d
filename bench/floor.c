/* The floor of the whole-run benchmark: what stamping a tree of message files costs at the
 * least. Walks the folders with readdir, and for every *.eml (any case): open, one read of
 * 32768 bytes, close, and utimensat with a fixed time. No parsing, no checks beyond those.
 *
 * With --faithful it makes, per file, the system calls a faithful run cannot do without, and
 * nothing else: the second check of the found path (stat), the existence test before opening
 * (stat), the shared-locked open for reading (open, fstat, fcntl), one read, close, then the
 * exclusive open for writing (open, fcntl), futimens and close. The gap between the two modes
 * is the price of those rules; the gap above the faithful mode is the program's own.
 *
 *   quillmark_floor [--faithful] FOLDER */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static char buffer[32768];
static long stamped;
static int faithful;

static int isMessage(const char* name) {
  const size_t length = strlen(name);
  return length >= 4 && strcasecmp(name + length - 4, ".eml") == 0;
}

static int lockWhole(int fd, short type) {
  struct flock lock;
  memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock);
}

static void stampPlain(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (read(fd, buffer, sizeof buffer) < 0) perror(path);
  close(fd);
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1300152030, 0}};
  if (utimensat(AT_FDCWD, path, times, 0) == 0) ++stamped;
}

static void stampFaithful(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return; /* second check of the found path */
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return; /* existence test before opening */
  int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_NOATIME);
  if (fd < 0) return;
  if (fstat(fd, &st) != 0 || lockWhole(fd, F_RDLCK) != 0) {
    close(fd);
    return;
  }
  if (read(fd, buffer, sizeof buffer) < 0) perror(path);
  close(fd);
  fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1300152030, 0}};
  if (lockWhole(fd, F_WRLCK) == 0 && futimens(fd, times) == 0) ++stamped;
  close(fd);
}

static void walk(const char* folder) {
  DIR* dir = opendir(folder);
  if (!dir) return;
  struct dirent* entry;
  char path[4096];
  while ((entry = readdir(dir)) != NULL) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    snprintf(path, sizeof path, "%s/%s", folder, name);
    if (entry->d_type == DT_DIR)
      walk(path);
    else if (isMessage(name))
      (faithful ? stampFaithful : stampPlain)(path);
  }
  closedir(dir);
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--faithful") == 0) {
    faithful = 1;
    ++argv;
    --argc;
  }
  if (argc != 2) {
    fprintf(stderr, "usage: %s [--faithful] FOLDER\n", argv[0]);
    return 2;
  }
  walk(argv[1]);
  return stamped > 0 ? 0 : 1;
}
