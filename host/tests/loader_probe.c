/* Prints what libicvhost finds in the process it runs in, for tests that
 * need a process of their own (another library copy, raised privileges):
 *   secure <0|1>               whether the process runs in secure mode
 *   dir <folder> [<note>]      each search path entry, with why it is unused
 *   conv <from> <to> <file>    each conversion listed
 *   open <from> <to> ok|<msg>  with arguments FROM TO: icvh_open's result
 */
#include <stdio.h>
#include <sys/auxv.h>

#include "icvhost.h"

static int dir(const char *d, const char *note, void *ctx) {
  (void)ctx;
  printf("dir %s%s%s\n", d, note ? " " : "", note ? note : "");
  return 0;
}

static int conv(const char *from, const char *to, const char *path, void *ctx) {
  (void)ctx;
  printf("conv %s %s %s\n", from, to, path);
  return 0;
}

int main(int argc, char **argv) {
  printf("secure %lu\n", getauxval(AT_SECURE));
  icvh_search_path(dir, NULL);
  icvh_list(conv, NULL);
  if (argc == 3) {
    icvh_t cd = icvh_open(argv[2], argv[1]);
    if (cd == (icvh_t)-1) {
      printf("open %s %s %s\n", argv[1], argv[2], icvh_last_error());
    } else {
      printf("open %s %s ok\n", argv[1], argv[2]);
      icvh_close(cd);
    }
  }
  return ferror(stdout) ? 1 : 0;
}
