/* The least work that making the three reports takes, as a yardstick for twolist:
 *   floor [-o OUTPUT_SIZE] LISTING1 LISTING2 REPORT SIZE FROM [REPORT SIZE FROM ...]
 * For each report it reads both listings from their start in 64 KiB pieces, finds every line end
 * (the CR) in them, and writes SIZE bytes of the lines of listing FROM (1 or 2) to REPORT in
 * 64 KiB pieces. With -o it also writes OUTPUT_SIZE bytes to standard output in 64 KiB pieces, as
 * many as twolist prints there when its output is redirected. It compares no key: whatever a real
 * comparison does costs more than this. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kPiece = 64 * 1024 };

static char in[kPiece];
static char out[kPiece];

struct Report {
  int fd;
  long long left; /* bytes still to write */
  size_t held;    /* bytes waiting in out */
};

static void writeOut(struct Report* report) {
  if (report->held == 0) return;
  if (write(report->fd, out, report->held) != (ssize_t)report->held) exit(1);
  report->held = 0;
}

/* Reads the listing whole; when it is the one reported, its bytes go to the report until the
 * report has its size. Returns the number of lines. */
static long long readListing(const char* path, struct Report* report) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) exit(1);
  long long lines = 0;
  for (;;) {
    const ssize_t got = read(fd, in, kPiece);
    if (got < 0) exit(1);
    if (got == 0) break;
    const char* at = in;
    const char* const end = in + got;
    while ((at = memchr(at, '\r', (size_t)(end - at))) != NULL) {
      ++lines;
      ++at;
    }
    for (size_t taken = 0; report != NULL && report->left > 0 && taken < (size_t)got;) {
      size_t part = (size_t)got - taken;
      if (part > kPiece - report->held) part = kPiece - report->held;
      if ((long long)part > report->left) part = (size_t)report->left;
      memcpy(out + report->held, in + taken, part);
      report->held += part;
      report->left -= (long long)part;
      taken += part;
      if (report->held == kPiece) writeOut(report);
    }
  }
  close(fd);
  return lines;
}

/* Writes size bytes of blanks and line ends to standard output. */
static void writeStandardOutput(long long size) {
  static char line[kPiece];
  memset(line, ' ', kPiece);
  for (size_t i = 78; i + 1 < kPiece; i += 80) {
    line[i] = '\r';
    line[i + 1] = '\n';
  }
  while (size > 0) {
    const size_t part = size > kPiece ? (size_t)kPiece : (size_t)size;
    if (write(STDOUT_FILENO, line, part) != (ssize_t)part) exit(1);
    size -= (long long)part;
  }
}

int main(int argc, char** argv) {
  long long outputSize = 0;
  if (argc > 2 && strcmp(argv[1], "-o") == 0) {
    outputSize = atoll(argv[2]);
    argv += 2;
    argc -= 2;
  }
  if (argc < 6 || (argc - 3) % 3 != 0) {
    fprintf(stderr, "usage: floor [-o OUTPUT_SIZE] LISTING1 LISTING2 REPORT SIZE FROM "
                    "[REPORT SIZE FROM ...]\n");
    return 2;
  }
  long long lines = 0;
  for (int i = 3; i < argc; i += 3) {
    struct Report report = {open(argv[i], O_WRONLY | O_CREAT | O_TRUNC, 0666),
                            atoll(argv[i + 1]), 0};
    if (report.fd < 0) return 1;
    const int from = atoi(argv[i + 2]);
    lines += readListing(argv[1], from == 1 ? &report : NULL);
    lines += readListing(argv[2], from == 2 ? &report : NULL);
    writeOut(&report);
    if (close(report.fd) != 0) return 1;
  }
  writeStandardOutput(outputSize);
  return lines > 0 ? 0 : 1;
}
