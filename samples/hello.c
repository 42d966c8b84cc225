/* The README's C program: converts あ (U+3042) from UTF-32 to the PCK wide
 * character through libicvhost in one call and prints the unit. */
#include <icvhost.h>
#include <stdio.h>

int main(void) {
  char in[] = {0x42, 0x30, 0, 0}; /* U+3042, least significant byte first */
  unsigned char out[4];
  size_t inlen = sizeof in, outlen = sizeof out;
  if (icvh_iconvstr("wchar_t-PCK", "UTF-32", in, &inlen, (char *)out, &outlen,
                    0) == (size_t)-1) {
    fprintf(stderr, "hello: %s\n", icvh_last_error());
    return 1;
  }
  printf("U+3042 -> pckwchar 0x%02X%02X%02X%02X\n", out[3], out[2], out[1],
         out[0]);
  return 0;
}
