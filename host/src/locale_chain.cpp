// The routes of a locale's byte form (see locale_chain.h).
#include "locale_chain.h"

#include <string.h>
#include <strings.h>

#include <utility>
#include <vector>

#include "icvhost.h"
#include "vok_iconv.h"

namespace icvconv {
namespace {

struct module_pair {
  std::string from, to;
};

int collect(const char *from, const char *to, const char *, void *ctx) {
  static_cast<std::vector<module_pair> *>(ctx)->push_back({from, to});
  return 0;
}

bool starts(const std::string &name, const char *prefix) {
  return strncasecmp(name.c_str(), prefix, strlen(prefix)) == 0;
}

bool wide(const std::string &name) { return starts(name, "wchar_t-"); }

// The wide form W of a module from `bytes` to W (`reads` true) or from W to
// `bytes`; empty when `bytes` is no byte form with such a module.
std::string wide_form(const std::vector<module_pair> &modules,
                      const std::string &bytes, bool reads) {
  if (wide(bytes) || starts(bytes, "UTF-")) return "";
  for (const auto &m : modules) {
    const std::string &b = reads ? m.from : m.to;
    const std::string &w = reads ? m.to : m.from;
    if (strcasecmp(b.c_str(), bytes.c_str()) == 0 && wide(w)) return w;
  }
  return "";
}

// Moves the stages of q behind those of p.
void join(pipeline *p, pipeline *q) {
  for (auto &s : q->stages) p->stages.push_back(std::move(s));
  p->system_stages.insert(p->system_stages.end(), q->system_stages.begin(),
                          q->system_stages.end());
  if (!q->route.empty())
    p->route += std::string(p->route.empty() ? "" : ", ") + q->route;
}

// Only the last module restores hex notations (the one that writes the
// final bytes), and the notations a module on the way writes for illegal
// input or a character without a code would reach it as text it restores,
// a raw byte of another encoding in place of the notation: with
// --restore-hex those policies are refused.
bool restore_fits(const options &o, const std::string &F, const std::string &T,
                  std::string *why) {
  if (!o.restore || o.explain) return true;
  const char *hex = o.illegal == policy::kHex      ? "--illegal=hex"
                    : o.unmappable == policy::kHex ? "--unmappable=hex"
                                                   : nullptr;
  if (hex == nullptr) return true;
  *why = std::string("--restore-hex and ") + hex + " cannot be combined from " +
         F + " to " + T +
         ": the last stage would restore the notations written on the way";
  return false;
}

}  // namespace

int build_locale_chain(const options &o, const std::string &F,
                       const std::string &T, pipeline *p, std::string *why) {
  std::vector<module_pair> modules;
  icvh_list(collect, &modules);
  const std::string front = wide_form(modules, F, true);
  const std::string back = wide_form(modules, T, false);
  if (front.empty() && back.empty()) return 0;
  if (!restore_fits(o, F, T, why)) return -1;

  // Whatever comes after the first stage gets whole characters; whatever
  // comes before the last writes no final bytes.
  options later = o;
  later.replace_incomplete = false;
  options inner = o;
  if (!front.empty()) inner = later;
  if (!back.empty()) inner.restore = false;
  inner.from = front.empty() ? F : front;
  inner.to = back.empty() ? T : back;

  if (!front.empty()) {
    const int behavior = behavior_of(o) & ~CONV_RESTORE_HEX_MASK;
    if (!append_module(o, F, front, "", behavior, p, why)) return -1;
    // The view explains the byte module's step only.
    if (o.explain) return 1;
  } else if (o.explain) {
    *why =
        "--explain needs a module from UTF-32, a locale's bytes or its "
        "wide characters (this conversion ends in " +
        back + "_TO_" + T + ")";
    return -1;
  }
  if (strcasecmp(inner.from.c_str(), inner.to.c_str()) != 0) {
    pipeline q;
    if (!build_pipeline(inner, &q, why)) {
      *why = "conversion from " + F + " to " + T + " (through " +
             (front.empty() ? back : front) + "): " + *why;
      return -1;
    }
    join(p, &q);
  }
  if (!back.empty() &&
      !append_module(o, back, T, "", behavior_of(later), p, why))
    return -1;
  return 1;
}

}  // namespace icvconv
