// Short names of the behaviour bits, for tables of cases and lists of
// behaviours that combine them. They stand beside the CONV_ names they
// abbreviate, outside any namespace.
#ifndef VOK_TESTS_BEHAVIOR_NAMES_H
#define VOK_TESTS_BEHAVIOR_NAMES_H

#include "vok_iconv.h"

inline constexpr int REPL = CONV_REPLACE_INVALID;
inline constexpr int IL_DISCARD = CONV_ILLEGAL_DISCARD;
inline constexpr int IL_HEX = CONV_ILLEGAL_REPLACE_HEX;
inline constexpr int IL_RESTORE = CONV_ILLEGAL_RESTORE_HEX;
inline constexpr int NI_DISCARD = CONV_NON_IDENTICAL_DISCARD;
inline constexpr int NI_HEX = CONV_NON_IDENTICAL_REPLACE_HEX;
inline constexpr int NI_RESTORE = CONV_NON_IDENTICAL_RESTORE_HEX;
inline constexpr int TRANSLIT = CONV_NON_IDENTICAL_TRANSLIT;

#endif  // VOK_TESTS_BEHAVIOR_NAMES_H
