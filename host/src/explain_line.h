// The lines of icvconv --explain, shared by the views of both directions.
#ifndef ICVCONV_EXPLAIN_LINE_H
#define ICVCONV_EXPLAIN_LINE_H

#include <stddef.h>

#include <string>

#include "stage.h"

namespace icvconv {

// Room kept free in the output for one line.
inline constexpr size_t kLineRoom = 512;

// Appends `line` and a newline at s.made, cut to kLineRoom.
void put_line(step &s, char *out, std::string line);

// Ends the line of a unit that the module refused with errno `err`, appends
// it at s.made and records why the view stops there.
void put_refusal(step &s, char *out, std::string line, int err);

}  // namespace icvconv

#endif  // ICVCONV_EXPLAIN_LINE_H
