/* A program built only from the installed files: converts "A", U+3042 and
 * U+20AC (no PCK code, so '?') from UTF-32 to wchar_t-PCK through
 * libicvhost and prints the output as 32-bit values. */
#include <icvhost.h>
#include <stdio.h>

int main(void) {
  icvh_t cd = icvh_open("wchar_t-PCK", "UTF-32");
  if (cd == (icvh_t)-1) {
    fprintf(stderr, "consumer: %s\n", icvh_last_error());
    return 1;
  }
  unsigned char in[] = {0x41, 0, 0, 0, 0x42, 0x30, 0, 0, 0xAC, 0x20, 0, 0};
  unsigned char out[64];
  char *ip = (char *)in, *op = (char *)out;
  size_t il = sizeof in, ol = sizeof out;
  size_t r = icvh_iconv(cd, &ip, &il, &op, &ol);
  if (r == (size_t)-1 || il != 0) {
    fprintf(stderr, "consumer: %s\n", icvh_last_error());
    return 1;
  }
  for (size_t i = 0; i + 4 <= sizeof out - ol; i += 4)
    printf("%s%02X%02X%02X%02X", i ? " " : "", out[i + 3], out[i + 2],
           out[i + 1], out[i]);
  printf(" irreversible %zu\n", r);
  icvh_close(cd);
  return 0;
}
