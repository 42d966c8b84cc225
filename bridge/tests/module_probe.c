/*
 * A module of the family run alone on standard input, the reference the
 * converters built on it are held to:
 *
 *   module_probe MODULE.so plain|discard
 *
 * plain: no policy (a character without a code becomes the module's '?');
 * discard: illegal input and characters without a code are dropped.
 *
 * The module is loaded at run time, by its path, and called through its C
 * ABI in one call with room for any output; exit status 1 and the input
 * offset on standard error when it stops.
 */
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "probe_util.h"
#include "vok_iconv.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s MODULE.so plain|discard\n", argv[0]);
    return 2;
  }
  void *h = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (h == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  void *(*open_attr)(int, void *);
  size_t (*conv)(void *, char **, size_t *, char **, size_t *);
  void (*close_cd)(void *);
  *(void **)&open_attr = dlsym(h, "_icv_open_attr");
  *(void **)&conv = dlsym(h, "_icv_iconv");
  *(void **)&close_cd = dlsym(h, "_icv_close");
  if (!open_attr || !conv || !close_cd) return 2;
  void *cd =
      open_attr(strcmp(argv[2], "discard") == 0 ? CONV_DISCARD_MASK : 0, NULL);
  if (cd == (void *)-1) return 2;

  buf in = read_stdin();
  /* Every input byte gives at most four notations of four-byte units. */
  size_t cap = in.len * 96 + 16;
  char *out = malloc(cap);
  char *ip = (char *)in.p, *op = out;
  size_t il = in.len, ol = cap;
  size_t r = in.len ? conv(cd, &ip, &il, &op, &ol) : 0;
  int err = errno;
  fwrite(out, 1, cap - ol, stdout);
  close_cd(cd);
  free(out);
  free(in.p);
  if (r == (size_t)-1) {
    fprintf(stderr, "module: %s at input byte %zu\n", strerror(err),
            in.len - il);
    return 1;
  }
  return 0;
}
