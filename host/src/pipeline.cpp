// Stage selection for a conversion (see pipeline.h).
#include "pipeline.h"

#include <iconv.h>
#include <strings.h>

#include <algorithm>
#include <utility>

#include "explain.h"
#include "iconv_stage.h"
#include "icvhost.h"
#include "locale_chain.h"
#include "module_stage.h"
#include "names.h"
#include "vok_iconv.h"

namespace icvconv {

namespace {

struct pair_list {
  std::vector<std::pair<std::string, std::string>> pairs;
  bool has(const std::string &from, const std::string &to) const {
    for (const auto &p : pairs)
      if (strcasecmp(p.first.c_str(), from.c_str()) == 0 &&
          strcasecmp(p.second.c_str(), to.c_str()) == 0)
        return true;
    return false;
  }
};

int collect(const char *from, const char *to, const char *, void *ctx) {
  static_cast<pair_list *>(ctx)->pairs.emplace_back(from, to);
  return 0;
}

// The system iconv's name for a Unicode form on the module side: the
// family's UTF-32 is little-endian without a mark both ways (a module's
// reader also takes a mark, which the system iconv never writes).
std::string system_name(const std::string &u) {
  if (u == "UTF-32") return "UTF-32LE";
  return u;
}

bool system_knows(const std::string &to, const std::string &from) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

bad_input bad_of(policy p) {
  switch (p) {
    case policy::kFail:
      return bad_input::kFail;
    case policy::kHex:
      return bad_input::kHex;
    case policy::kReplace:
      return bad_input::kReplace;
    default:
      return bad_input::kDiscard;
  }
}

// The byte order a name of UTF-32 (or UCS-4) fixes: 1 little-endian, 2
// big-endian, 0 for any other name (UTF-32 itself reads a mark).
int utf32_order(const std::string &name) {
  static const struct {
    const char *name;
    int order;
  } kNames[] = {{"UTF-32LE", 1}, {"UTF32LE", 1}, {"UCS-4LE", 1},
                {"UTF-32BE", 2}, {"UTF32BE", 2}, {"UCS-4BE", 2},
                {"UCS-4", 2},    {"UCS4", 2}};
  for (const auto &n : kNames)
    if (strcasecmp(n.name, name.c_str()) == 0) return n.order;
  return 0;
}

}  // namespace

bool plain_utf32_output(const std::string &to) {
  return strcasecmp(to.c_str(), "UTF-32") == 0;
}

// `mark`: the module reads UTF-32 of that byte order (utf32_order) behind
// a mark of the host's own.
bool append_module(const options &o, const std::string &from,
                   const std::string &to, const std::string &in_charset,
                   int behavior, pipeline *p, std::string *why, int mark) {
  p->module_input = from;
  bool fail = o.unmappable == policy::kFail;
  if (o.explain) {
    auto s =
        make_explain_stage(to, from, behavior, in_charset == "UTF-32LE", why);
    if (!s) return false;
    p->stages.push_back(std::move(s));
    return true;
  }
  auto s = module_stage::open(to, from, behavior, fail, in_charset, why);
  if (!s) return false;
  s->input_name = in_charset.empty() ? from : in_charset;
  if (mark != 0) {
    s->lead_mark(mark == 2);
    s->input_name = o.from;
    p->route += std::string(p->route.empty() ? "" : ", ") + "host mark (" +
                (mark == 2 ? "big" : "little") + "-endian)";
  }
  p->stages.push_back(std::move(s));
  p->route += std::string(p->route.empty() ? "" : ", ") + "module " + from +
              "_TO_" + to;
  return true;
}

namespace {

bool add_module(const options &o, const std::string &from,
                const std::string &to, const std::string &in_charset,
                pipeline *p, std::string *why, int mark = 0) {
  return append_module(o, from, to, in_charset, behavior_of(o), p, why, mark);
}

void add_system(std::unique_ptr<iconv_stage> s, const std::string &from,
                const std::string &to, pipeline *p) {
  s->input_name = from;
  p->system_stages.push_back(s.get());
  p->stages.push_back(std::move(s));
  p->route +=
      std::string(p->route.empty() ? "" : ", ") + "glibc " + from + " -> " + to;
}

// The decoder in front of a module from Unicode form `u`.
iconv_stage_options decoder_options(const options &o, const std::string &sys) {
  iconv_stage_options d;
  d.policy = bad_of(o.illegal);
  d.replace_incomplete = o.replace_incomplete || o.illegal == policy::kReplace;
  // A notation the host writes for an illegal byte was not in the input:
  // it bypasses the module's restoring.
  d.notation_as_literal = o.restore && !o.explain;
  // FROM fixes the byte order (or its own mark was read by the system
  // iconv), so a leading U+FEFF is a character: a mark of the host's own
  // in front keeps the module from taking it for one.
  d.lead_mark = sys == "UTF-32LE";
  return d;
}

void reset(pipeline *p) {
  p->stages.clear();
  p->system_stages.clear();
  p->route.clear();
}

// Step 4: module F_TO_U, the system iconv from U to V, module V_TO_T. 1
// built, 0 no such chain, -1 a module would not open (*why says why). Only
// the first module restores hex notations, those of the input: the ones a
// module writes on the way stay notations.
int add_chain(const options &o, const pair_list &found, const std::string &F,
              const std::string &T, pipeline *p, std::string *why) {
  const int later = behavior_of(o) & ~CONV_RESTORE_HEX_MASK;
  const char *forms[] = {"UTF-8", "UTF-32"};
  for (const char *u : forms) {
    if (!found.has(F, u)) continue;
    for (const char *v : forms) {
      if (!found.has(v, T)) continue;
      std::string out = system_name(u), in = system_name(v);
      std::unique_ptr<iconv_stage> mid;
      if (strcasecmp(u, v) != 0) {
        mid = iconv_stage::open(in, out, decoder_options(o, in));
        if (!mid) continue;
      }
      if (!add_module(o, F, u, "", p, why)) return -1;
      if (mid) add_system(std::move(mid), out, in, p);
      if (!append_module(o, v, T, strcasecmp(u, v) ? in : "", later, p, why)) {
        reset(p);
        return -1;
      }
      return 1;
    }
  }
  return 0;
}

}  // namespace

namespace {

// A module that writes Unicode replaces with U+FFFD and counts it; the
// stage after it, where it has no code for U+FFFD, would replace and count
// it again (or stop on it). The module is told to write '?' where the host
// replaces for it and the next module not to count U+FFFD again; the
// system iconv after it writes '?' for a U+FFFD TO has no code for.
void hand_on_replacements(pipeline *p) {
  for (size_t k = 0; k + 1 < p->stages.size(); ++k) {
    auto *m = dynamic_cast<module_stage *>(p->stages[k].get());
    if (m == nullptr || !m->writes_unicode()) continue;
    if (auto *next = dynamic_cast<module_stage *>(p->stages[k + 1].get())) {
      m->replace_with_question_mark();
      next->discount_replacements();
    } else if (auto *sys =
                   dynamic_cast<iconv_stage *>(p->stages[k + 1].get())) {
      sys->takes_replacements();
    }
  }
}

bool build_stages(const options &o, pipeline *p, std::string *why);

}  // namespace

bool build_pipeline(const options &o, pipeline *p, std::string *why) {
  if (!build_stages(o, p, why)) return false;
  hand_on_replacements(p);
  return true;
}

namespace {

bool build_stages(const options &o, pipeline *p, std::string *why) {
  pair_list found;
  icvh_list(collect, &found);
  const std::string F = icvnames::canonical(o.from.c_str());
  const std::string T = icvnames::canonical(o.to.c_str());
  const char *unicode_in[] = {"UTF-32", "UTF-8"};
  const char *unicode_out[] = {"UTF-8", "UTF-32"};

  if (found.has(F, T) && !plain_utf32_output(T))
    return add_module(o, F, T, "", p, why);

  if (int chain = build_locale_chain(o, F, T, p, why)) return chain > 0;

  // Little-endian UTF-32 out: straight from a module to UTF-32, which
  // writes it without a mark. The explain view reads the module to UTF-8
  // (below).
  if (!o.explain && utf32_order(T) == 1 && found.has(F, "UTF-32"))
    return add_module(o, F, "UTF-32", "", p, why);

  // UTF-32 in a byte order its name fixes: straight into the UTF-32 module
  // behind a mark of the host's own, so that a leading U+FEFF is a
  // character. The explain view reads the decoder's stream (below).
  const int order = utf32_order(F);
  if (order != 0 && !o.explain && found.has("UTF-32", T))
    return add_module(o, "UTF-32", T, "", p, why, order);

  for (const char *u : unicode_in) {
    if (!found.has(u, T)) continue;
    std::string sys = system_name(u);
    if (!system_knows(sys, F)) {
      // The first module found is the one the message names.
      if (why->empty())
        *why = "conversion from " + F + " to " + T +
               " is not supported (module " + u + "_TO_" + T +
               " found, but the system iconv does not convert " + F + " to " +
               u + ")";
      continue;
    }
    auto dec = iconv_stage::open(sys, F, decoder_options(o, sys));
    if (!dec) continue;
    add_system(std::move(dec), F, sys, p);
    if (!add_module(o, u, T, sys, p, why)) {
      reset(p);
      return false;
    }
    return true;
  }

  for (const char *u : unicode_out) {
    if (!found.has(F, u)) continue;
    std::string sys = system_name(u);
    if (!system_knows(T, sys)) continue;
    if (!add_module(o, F, u, "", p, why)) return false;
    // The view explains the module's step; the encoder's is not shown.
    if (o.explain) return true;
    iconv_stage_options e;
    e.policy = bad_of(o.unmappable);
    e.unmappable = true;
    e.hex_tag[0] = 'N';
    e.hex_tag[1] = 'I';
    auto enc = iconv_stage::open(T, sys, e);
    if (!enc) {
      *why = "cannot open the system iconv from " + sys + " to " + T;
      return false;
    }
    add_system(std::move(enc), sys, T, p);
    return true;
  }

  if (!o.explain) {
    int chain = add_chain(o, found, F, T, p, why);
    if (chain) return chain > 0;
  }

  if (why->empty()) {
    // The modules looked for, each named once.
    std::vector<std::string> names;
    for (const std::string &n :
         {F + "_TO_" + T, std::string("UTF-32_TO_") + T, "UTF-8_TO_" + T,
          F + "_TO_UTF-8", F + "_TO_UTF-32"})
      if (std::find(names.begin(), names.end(), n) == names.end())
        names.push_back(n);
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
      list += (i ? (i + 1 == names.size() ? " or " : ", ") : "") + names[i];
    *why = "conversion from " + F + " to " + T +
           " is not supported (no module " + list +
           " that the system iconv can connect)";
  }
  return false;
}

}  // namespace

}  // namespace icvconv
