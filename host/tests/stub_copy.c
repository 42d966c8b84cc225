/* A module x-test -> UTF-8 that copies its input bytes, for the tests of
   icvconv's encoder stage (a module whose output the system iconv turns
   into the encoding asked for). Every call copies as much as fits.
   Built with STUB_NEVER_ROOM it is x-full -> UTF-8, a faulty module that
   fails every call with input with E2BIG, whatever the room. */
#include <errno.h>
#include <stdlib.h>
#include <string.h>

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
  size_t n;
  (void)cd;
  if (!in || !*in) return 0;
#ifdef STUB_NEVER_ROOM
  if (*inleft > 0) {
    errno = E2BIG;
    return (size_t)-1;
  }
#endif
  n = *inleft < *outleft ? *inleft : *outleft;
  memcpy(*out, *in, n);
  *in += n;
  *out += n;
  *inleft -= n;
  *outleft -= n;
  if (*inleft > 0) {
    errno = E2BIG;
    return (size_t)-1;
  }
  return 0;
}
size_t _icv_iconvstr(char *inarray, size_t *inlen, char *outarray,
                     size_t *outlen, int flags) {
  char *in = inarray, *out = outarray;
  (void)flags;
  return _icv_iconv((void *)1, &in, inlen, &out, outlen);
}
