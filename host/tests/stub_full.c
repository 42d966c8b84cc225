/* A module x-full -> UTF-8 that never writes: every call with input fails
   with E2BIG, whatever the room, as a faulty module would. For the test
   that icvconv reports it as the module's fault. */
#include <errno.h>
#include <stdlib.h>

void *_icv_open(void) {
  void *cd = malloc(1);
  return cd ? cd : (void *)-1;
}
void *_icv_open_attr(int behavior, void *ignored) {
  (void)behavior;
  (void)ignored;
  return _icv_open();
}
void _icv_close(void *cd) { free(cd); }
int _icv_iconvctl(void *cd, int request, void *arg) {
  (void)cd;
  (void)request;
  (void)arg;
  return 0;
}
size_t _icv_iconv(void *cd, char **in, size_t *inleft, char **out,
                  size_t *outleft) {
  (void)cd;
  (void)out;
  (void)outleft;
  if (!in || !*in || *inleft == 0) return 0;
  errno = E2BIG;
  return (size_t)-1;
}
size_t _icv_iconvstr(char *inarray, size_t *inlen, char *outarray,
                     size_t *outlen, int flags) {
  char *in = inarray, *out = outarray;
  (void)flags;
  return _icv_iconv((void *)1, &in, inlen, &out, outlen);
}
