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
 * With --threads=N the walk first lists the files, then N threads stamp them, each taking the
 * next 16 files of the list at a time, with no other hand-over between them: what a run on N
 * threads costs at the least. --journal=FILE (with --faithful and --threads) adds what an undo
 * journal needs at the least: the time each file has (fstat after the exclusive open), and one
 * record per file, written in list order, 16 at a time, before any of those files changes.
 *
 *   quillmark_floor [--faithful] [--threads=N [--journal=FILE]] FOLDER */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

enum { kChunk = 16 };

static char mainBuffer[32768];
static atomic_long stamped;
static int faithful;
static int threads;
static int journal = -1;

/* The files found, when threads stamp them. */
static char** paths;
static size_t pathCount, pathRoom;
static atomic_size_t nextPath;

/* The chunk whose records are written next. */
static size_t recordTurn;
static pthread_mutex_t turnLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t turnCame = PTHREAD_COND_INITIALIZER;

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

static void stampPlain(const char* path, char* buffer) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (read(fd, buffer, 32768) < 0) perror(path);
  close(fd);
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1300152030, 0}};
  if (utimensat(AT_FDCWD, path, times, 0) == 0) ++stamped;
}

/* The faithful calls up to the exclusive open for writing, which is locked: its handle, or -1. */
static int openFaithfully(const char* path, char* buffer) {
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1; /* second check of the found path */
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1; /* existence test before opening */
  int fd = open(path, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_NOATIME);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || lockWhole(fd, F_RDLCK) != 0) {
    close(fd);
    return -1;
  }
  if (read(fd, buffer, 32768) < 0) perror(path);
  close(fd);
  fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  if (lockWhole(fd, F_WRLCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

static void stampFaithful(const char* path, char* buffer) {
  const int fd = openFaithfully(path, buffer);
  if (fd < 0) return;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1300152030, 0}};
  if (futimens(fd, times) == 0) ++stamped;
  close(fd);
}

/* The faithful calls for the files [first, end) up to the exclusive open, then their records,
 * written when the chunks before have written theirs, then their new times. */
static void stampJournaled(size_t first, size_t end, char* buffer) {
  int handles[kChunk];
  char records[kChunk * 300];
  size_t length = 0;
  for (size_t i = first; i < end; ++i) {
    const char* path = paths[i];
    struct stat st;
    handles[i - first] = -1;
    const int fd = openFaithfully(path, buffer);
    if (fd < 0) continue;
    if (fstat(fd, &st) != 0) {
      close(fd);
      continue;
    }
    const int n = snprintf(records + length, sizeof records - length,
                           "file %lld.%09ld 1300152030.000000000 %s\n", (long long)st.st_mtim.tv_sec,
                           st.st_mtim.tv_nsec, path);
    if (n < 0 || (size_t)n >= sizeof records - length) {
      close(fd);
      continue;
    }
    length += (size_t)n;
    handles[i - first] = fd;
  }
  const size_t chunk = first / kChunk;
  pthread_mutex_lock(&turnLock);
  while (recordTurn != chunk) pthread_cond_wait(&turnCame, &turnLock);
  pthread_mutex_unlock(&turnLock);
  const int written = length == 0 || write(journal, records, length) == (ssize_t)length;
  pthread_mutex_lock(&turnLock);
  ++recordTurn;
  pthread_cond_broadcast(&turnCame);
  pthread_mutex_unlock(&turnLock);
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1300152030, 0}};
  for (size_t i = first; i < end; ++i) {
    const int fd = handles[i - first];
    if (fd < 0) continue;
    if (written && futimens(fd, times) == 0) ++stamped;
    close(fd);
  }
}

static void* stampListed(void* unused) {
  (void)unused;
  char* own = malloc(32768);
  if (!own) return NULL;
  for (;;) {
    const size_t first = atomic_fetch_add(&nextPath, kChunk);
    if (first >= pathCount) break;
    const size_t end = first + kChunk < pathCount ? first + kChunk : pathCount;
    if (journal >= 0) {
      stampJournaled(first, end, own);
      continue;
    }
    for (size_t i = first; i < end; ++i) (faithful ? stampFaithful : stampPlain)(paths[i], own);
  }
  free(own);
  return NULL;
}

static void found(const char* path) {
  if (threads == 0) {
    (faithful ? stampFaithful : stampPlain)(path, mainBuffer);
    return;
  }
  if (pathCount == pathRoom) {
    pathRoom = pathRoom ? 2 * pathRoom : 1024;
    paths = realloc(paths, pathRoom * sizeof *paths);
    if (!paths) abort();
  }
  if (!(paths[pathCount++] = strdup(path))) abort();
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
      found(path);
  }
  closedir(dir);
}

int main(int argc, char** argv) {
  const char* journalPath = NULL;
  const char* folder = NULL;
  int wrong = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--faithful") == 0)
      faithful = 1;
    else if (strncmp(argv[i], "--threads=", 10) == 0)
      threads = atoi(argv[i] + 10);
    else if (strncmp(argv[i], "--journal=", 10) == 0)
      journalPath = argv[i] + 10;
    else if (!folder && argv[i][0] != '-')
      folder = argv[i];
    else
      wrong = 1;
  }
  if (wrong || !folder || threads < 0 || threads > 256 || (journalPath && (!faithful || threads == 0))) {
    fprintf(stderr, "usage: %s [--faithful] [--threads=N [--journal=FILE]] FOLDER\n", argv[0]);
    return 2;
  }
  if (journalPath) {
    journal = open(journalPath, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (journal < 0) {
      perror(journalPath);
      return 1;
    }
  }
  walk(folder);
  if (threads > 0) {
    pthread_t workers[256];
    for (int i = 0; i < threads; ++i) pthread_create(&workers[i], NULL, stampListed, NULL);
    for (int i = 0; i < threads; ++i) pthread_join(workers[i], NULL);
  }
  return stamped > 0 ? 0 : 1;
}
