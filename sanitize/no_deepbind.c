/* Preloaded into programs that are not built here (the php interpreter)
 * when they load our sanitized modules: PHP opens extensions with
 * RTLD_DEEPBIND, which the sanitizer runtime refuses, so the flag is taken
 * off before the runtime's own dlopen sees the call. */
#define _GNU_SOURCE
#include <dlfcn.h>

void *dlopen(const char *file, int mode) {
  static void *(*next)(const char *, int);
  if (!next) next = (void *(*)(const char *, int))dlsym(RTLD_NEXT, "dlopen");
  return next(file, mode & ~RTLD_DEEPBIND);
}
