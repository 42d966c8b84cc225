// Read-write pages between two inaccessible pages, for placing a buffer so
// that it ends exactly at, or starts right after, memory that faults on
// any access.
#ifndef VOK_ROBUST_GUARD_H
#define VOK_ROBUST_GUARD_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "test_util.h"

namespace robust {

class GuardedPage {
 public:
  explicit GuardedPage(size_t pages = 1)
      : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))),
        size_(pages * page_) {
    void *p = mmap(nullptr, size_ + 2 * page_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    base_ = static_cast<unsigned char *>(p);
    if (mprotect(base_, page_, PROT_NONE) != 0 ||
        mprotect(base_ + page_ + size_, page_, PROT_NONE) != 0) {
      std::abort();
    }
  }
  ~GuardedPage() { munmap(base_, size_ + 2 * page_); }
  GuardedPage(const GuardedPage &) = delete;
  GuardedPage &operator=(const GuardedPage &) = delete;

  size_t size() const { return size_; }
  // The first accessible byte, right after the lower guard page.
  unsigned char *start() const { return base_ + page_; }
  // One past the last accessible byte, where the upper guard page begins.
  unsigned char *end() const { return base_ + page_ + size_; }

  // Copies `data` so that it ends at the upper guard page.
  unsigned char *place_at_end(const vt::Bytes &data) const {
    unsigned char *p = end() - data.size();
    if (!data.empty()) std::memcpy(p, data.data(), data.size());
    return p;
  }
  // Copies `data` so that it starts right after the lower guard page.
  unsigned char *place_at_start(const vt::Bytes &data) const {
    if (!data.empty()) std::memcpy(start(), data.data(), data.size());
    return start();
  }

 private:
  size_t page_;
  size_t size_;
  unsigned char *base_;
};

}  // namespace robust

#endif  // VOK_ROBUST_GUARD_H
