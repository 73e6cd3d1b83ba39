// The pallet tags of a seed invoice line, seen and edited on a page of their own ("P1" one tag
// a line, "P2" the line numbers, "P3" the frame): new tags come from the counter the seed sales
// orders share (label "pt" of screen "so" for the workstation), each with its check digit.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/global_block.h"
#include "common/pws.h"
#include "common/pws_flags.h"
#include "common/rt/access.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/screen.h"
#include "common/seedinv.h"
#include "seed_post.h"
#include "seedinv.h"
#include "seedinv_start.h"

namespace {

constexpr int32_t tags_max = 1999;
constexpr int16_t tag_lines = 100;
constexpr uint16_t ev_entered = 1, ev_insert = 11;

std::string trimmed(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}

std::string next_counter(int16_t db) {
  char out[100] = "";
  smod_next_number(db, "so", "pt", 0, globals_block()->station_id, out, sizeof out - 1);
  return out;
}

}  // namespace

std::vector<std::string> seed_line_tags(const std::string &pt) {
  std::vector<std::string> tags;
  const std::string t = trimmed(pt.substr(0, tags_max));
  size_t at = 0;
  while (!t.empty() && at <= t.size()) {
    const size_t comma = std::min(t.find(',', at), t.size());
    tags.push_back(trimmed(t.substr(at, comma - at)));
    at = comma + 1;
  }
  return tags;
}

extern "C" int16_t GetPalletTags() {
  PWS *w = seed_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!w || !b || !b->pmt_cache[seedinv_P1] || !b->pmt_cache[seedinv_PT]) return 0;
  seedinv::did_it_change();
  const auto line = static_cast<int16_t>(w->cur_line ? w->cur_line.load() : 1);
  b->pallet_line = static_cast<uint16_t>(line);
  std::vector<std::string> tags = seed_line_tags(seed_text(b, seedinv_PT, line));
  const uint16_t p1 = b->pmt_cache[seedinv_P1];
  fld_put(nullptr, static_cast<int16_t>(p1), 0, "");
  if (tags.empty()) {
    const uint16_t in = b->pmt_cache[seedinv_IN];
    int64_t at = in ? fld_dint(nullptr, static_cast<int16_t>(in + 1), line) : 0;
    if (!at) at = seed_link(b, seedinv_IN, line);
    int64_t quantity = static_cast<int64_t>(
        std::strtod(seed_text(b, seedinv_QS, line).c_str(), nullptr) * 10000.0);
    int64_t each = 0, per_case = 0, cases = 0, weight = 0, total = 0, pallets = 0, ev = 0,
            per_pallet = 0;
    char description[100] = "", unit[4] = "";
    to_packages(seed_text(b, seedinv_UM, line).c_str(), seed_text(b, seedinv_PK, line).c_str(),
                static_cast<uint32_t>(at), static_cast<uint32_t>(static_cast<uint64_t>(at) >> 32),
                nullptr, &quantity, &each, &per_case, &cases, &weight, &total, &pallets, &ev,
                description, unit, &per_pallet, nullptr, 0);
    // The counts are whole packages, cases and pallets.
    int64_t n = pallets;
    char mark = 0;
    if (acc_site_is("HALVERSEN")) {
      if (seed_text(b, seedinv_SV).find('[') != std::string::npos) {
        mark = '1';
      } else {
        n = cases;
        mark = '0';
      }
    }
    tags = seed_pallet_tags(next_counter(static_cast<int16_t>(w->db_number)), n, mark);
  }
  for (size_t k = 0; k < tags.size() && k < static_cast<size_t>(tag_lines); ++k)
    fld_put(nullptr, static_cast<int16_t>(p1), static_cast<int16_t>(k + 1), tags[k].c_str());
  if (const uint16_t p2 = b->pmt_cache[seedinv_P2])
    for (int16_t k = 1; k <= tag_lines; ++k)
      fld_put(nullptr, static_cast<int16_t>(p2), k, (std::to_string(k) + ".").c_str());
  for (seedinv_label l : {seedinv_P3, seedinv_P2, seedinv_P1})
    if (b->pmt_cache[l]) show_prompt(b->pmt_cache[l]);
  // The page shown first (it puts the cursor on its first prompt), then the cursor on "P1".
  acc_goto_page(3);
  w->cur_prompt = p1;
  w->cur_line = static_cast<uint16_t>(tags.size());
  w->pws_flags1 |= pws1_stay | pws1_keep_line;
  return 0;
}

extern "C" int16_t PutPalletTags() {
  PWS *w = seed_preamble();
  seedinv_block *b = seedinv_of(w);
  if (!w || !b || !b->pmt_cache[seedinv_P1]) return 0;
  const uint16_t p1 = b->pmt_cache[seedinv_P1];
  const uint16_t ev = w->pmt_ctl.exit_code;
  const auto line = static_cast<int16_t>(w->cur_line ? w->cur_line.load() : 1);
  if (ev == ev_entered) {
    if (line >= 2 && !w->input_buf[0]) {
      const std::string above = seed_text(b, seedinv_P1, static_cast<int16_t>(line - 1));
      const std::string next = seed_next_pallet_tag(trimmed(above));
      if (!next.empty()) fld_put(nullptr, static_cast<int16_t>(p1), line, next.c_str());
    }
    // On down the tags: the next Enter numbers the line below, and the cursor stays on the page.
    w->cur_prompt = p1;
    w->cur_line = static_cast<uint16_t>(std::min<int>(line + 1, tag_lines));
    w->pws_flags1 |= pws1_stay;
    return 0;
  }
  if (ev == ev_insert) {
    if (const uint16_t p2 = b->pmt_cache[seedinv_P2])
      fld_ins_text(nullptr, static_cast<int16_t>(p2), line, "");
    return 0;
  }
  // The page left without having been opened for a line (clicked into) touches no line's tags.
  const auto back = static_cast<int16_t>(b->pallet_line);
  b->pallet_line = 0;
  if (back) {
    std::string joined, last;
    for (int16_t k = 1; k <= tag_lines; ++k) {
      const std::string t = trimmed(seed_text(b, seedinv_P1, k));
      if (t.empty()) continue;
      if (!joined.empty()) joined += ",";
      joined += t;
      last = t;
    }
    joined = trimmed(joined.substr(0, tags_max));
    seed_put(b, seedinv_PT, joined.c_str(), back);
    if (!last.empty()) {
      const std::string next = seed_next_pallet_tag(last);
      if (!next.empty())
        smod_store_number(w->db_number, "so", "pt", 0, globals_block()->station_id, next.c_str());
    }
  }
  for (seedinv_label l : {seedinv_P1, seedinv_P2, seedinv_P3})
    if (b->pmt_cache[l]) hide_prompt(b->pmt_cache[l]);
  acc_goto_page(2);
  w->cur_prompt = b->pmt_cache[seedinv_PT];
  w->cur_line = static_cast<uint16_t>(back ? back : 1);
  w->pws_flags1 |= pws1_stay;
  w->pmt_ctl.exit_code = 0;
  return 0;
}
