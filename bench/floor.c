/* The floor of the whole-run benchmark: what stamping a tree of message files costs at the
 * least. Walks the folders with readdir, and for every *.eml (any case): open, one read of
 * 32768 bytes, close, and utimensat with a fixed time. No parsing, no checks beyond those.
 *
 *   quillmark_floor FOLDER */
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

static int isMessage(const char* name) {
  const size_t length = strlen(name);
  return length >= 4 && strcasecmp(name + length - 4, ".eml") == 0;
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
    if (entry->d_type == DT_DIR) {
      walk(path);
    } else if (isMessage(name)) {
      const int fd = open(path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      if (read(fd, buffer, sizeof buffer) < 0) perror(path);
      close(fd);
      const struct timespec times[2] = {{0, UTIME_OMIT}, {1300152030, 0}};
      if (utimensat(AT_FDCWD, path, times, 0) == 0) ++stamped;
    }
  }
  closedir(dir);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  walk(argv[1]);
  return stamped > 0 ? 0 : 1;
}
