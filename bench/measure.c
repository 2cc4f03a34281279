/* Runs one command and writes its wall time and its peak resident memory to a file:
 *   measure RESULT_FILE COMMAND [ARGUMENT ...]
 * RESULT_FILE then holds "SECONDS PEAK_KIB EXIT_STATUS". The command inherits the standard
 * streams and the directory, and its exit status is passed on.
 *
 * A program forked from a large process (the Python benchmark) inherits that process's peak
 * memory in its own accounting; forked from this small one it starts from almost nothing, so
 * the figure is the command's own. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: measure RESULT_FILE COMMAND [ARGUMENT ...]\n");
    return 2;
  }
  const double start = now();
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return 2;
  const double seconds = now() - start;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  FILE* result = fopen(argv[1], "w");
  if (result == NULL) return 2;
  fprintf(result, "%.6f %ld %d\n", seconds, usage.ru_maxrss, code);
  fclose(result);
  return code;
}
