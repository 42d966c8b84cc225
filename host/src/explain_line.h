// The lines of icvconv --explain, shared by the views of both directions.
#ifndef ICVCONV_EXPLAIN_LINE_H
#define ICVCONV_EXPLAIN_LINE_H

#include <stddef.h>

#include <string>

#include "explain_info.h"
#include "stage.h"

namespace icvconv {

// Room kept free in the output for one line.
inline constexpr size_t kLineRoom = 512;

// Appends `line` and a newline at s.made, cut to kLineRoom.
void put_line(step &s, char *out, std::string line);

// "bytes XX XX ..." for n bytes at p.
std::string byte_text(const char *p, size_t n);

// The wide-character unit at p as the module's reader sees it (in
// explain_wide.cpp); *legal: the reader takes it.
std::string wide_unit_text(wide_form form, const unsigned char *p, bool *legal);

// Ends the line of a unit that the module refused with errno `err`, appends
// it at s.made and records why the view stops there.
void put_refusal(step &s, char *out, std::string line, int err);

}  // namespace icvconv

#endif  // ICVCONV_EXPLAIN_LINE_H
