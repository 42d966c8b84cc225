/* A module that has every entry point but _icv_iconvstr, for the loader's
   refusal of incomplete modules. */
#include <stddef.h>

void *_icv_open(void) { return (void *)0; }
void *_icv_open_attr(int behavior, void *ignored) {
  (void)behavior;
  (void)ignored;
  return (void *)0;
}
void _icv_close(void *cd) { (void)cd; }
int _icv_iconvctl(void *cd, int request, void *arg) {
  (void)cd;
  (void)request;
  (void)arg;
  return 0;
}
size_t _icv_iconv(void *cd, char **in, size_t *inleft, char **out,
                  size_t *outleft) {
  (void)cd;
  (void)in;
  (void)inleft;
  (void)out;
  (void)outleft;
  return 0;
}
