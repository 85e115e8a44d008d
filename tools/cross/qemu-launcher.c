/* The interpreter that binfmt_misc starts a program of another processor
 * with: argv[1] is the program, the rest are its arguments; it runs them
 * under qemu-user with the target's C library. It is linked statically and
 * exec()s qemu at once, so it neither takes a preloaded library meant for the
 * target (LD_PRELOAD goes on to the target's loader instead) nor needs a
 * current directory, nor leaves anything of its own in the environment. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#if !defined(QEMU) || !defined(SYSROOT)
#error "build with -DQEMU=\"/usr/bin/qemu-ARCH\" -DSYSROOT=\"/usr/TRIPLET\""
#endif

int main(int argc, char** argv) {
  char** args = calloc((size_t)argc + 6, sizeof *args);
  if (args == NULL) return 127;
  int n = 0;
  args[n++] = QEMU;
  args[n++] = "-L";
  args[n++] = SYSROOT;
  const char* preload = getenv("LD_PRELOAD");
  if (preload != NULL) {
    size_t size = strlen(preload) + sizeof "LD_PRELOAD=";
    char* setting = malloc(size);
    if (setting == NULL) return 127;
    snprintf(setting, size, "LD_PRELOAD=%s", preload);
    args[n++] = "-E";
    args[n++] = setting;
    unsetenv("LD_PRELOAD");
  }
  for (int i = 1; i < argc; ++i) args[n++] = argv[i];
  args[n] = NULL;
  execv(QEMU, args);
  perror(QEMU);
  return 127;
}
