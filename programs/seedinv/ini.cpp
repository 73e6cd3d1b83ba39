// The seed invoice's start on its screens ("SI", "POS", "OBZ_SI"): the rights, the prompt-number
// cache, the header field map, the settings, the default accounts, the filing events, the
// barcode characters of the entry prompts and a document handed over by the opening screen.
#include <cstring>
#include <string>

#include "biz/seedget.h"
#include "common/global_block.h"
#include "common/printers.h"
#include "common/record.h"
#include "common/report_blocks.h"
#include "common/rt/access.h"
#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/screenmods.h"
#include "common/rt/string.h"
#include "common/rt/sysbase.h"
#include "common/rt/transact.h"
#include "common/rt/userprefs.h"
#include "common/screen.h"
#include "invoice_prompts.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws_flags.h"
#include "seedinv.h"
#include "seedinv_start.h"

namespace {

constexpr int16_t system_defaults_slot = 10;
constexpr uint32_t access_invoice = 4;
constexpr uint32_t option_class = 1, option_seed = 0x80;
constexpr uint32_t rights_class = 4, rights_item = 9, right_open = 1, right_hold = 0x8000,
                   right_restricted = 0x100;
constexpr uint32_t period_class = 1, period_item = 15, period_right = 0x8000;
constexpr int barcode_text_max = 999;

// One set is shared by every screen start in the process: seed_start overwrites it and other code
// reads it through seed_current_settings.
seed_settings settings{};

// The header field map: invoice record field and the label of its prompt, in map order.
struct map_pair {
  uint16_t field;
  seedinv_label label;
};
// A pair's place in this table is its index in map_field and map_prompt, so inserting one moves
// all later ones. The field numbers are not sorted; 84 stands between 29 and 30.
constexpr map_pair header_map[] = {
    {1, seedinv_SI},   {3, seedinv_SV},    {5, seedinv_QO},    {6, seedinv_QS},
    {7, seedinv_DE},   {9, seedinv_UP},    {10, seedinv_TA},   {18, seedinv_TE},
    {26, seedinv_GE},  {27, seedinv_PU},   {28, seedinv_TD},   {29, seedinv_TR},
    {84, seedinv_CT},  {30, seedinv_CO},   {31, seedinv_UC},   {32, seedinv_UM},
    {2, seedinv_OO},   {33, seedinv_SC},   {35, seedinv_AC},   {36, seedinv_FO},
    {37, seedinv_PO},  {17, seedinv_PR},   {4, seedinv_OB},    {38, seedinv_DR},
    {21, seedinv_DS},  {40, seedinv_PH},   {41, seedinv_CN},   {42, seedinv_SN},
    {43, seedinv_BI},  {44, seedinv_TK},   {45, seedinv_PT},   {46, seedinv_SF},
    {47, seedinv_PL},  {48, seedinv_WA},   {49, seedinv_PS},   {50, seedinv_WV},
    {75, seedinv_SB},  {72, seedinv_LC},   {71, seedinv_RE},   {74, seedinv_MK},
    {73, seedinv_VN},  {76, seedinv_DC},   {77, seedinv_PG},   {78, seedinv_PN},
    {79, seedinv_CU},  {80, seedinv_US},   {81, seedinv_T2},   {82, seedinv_AG},
    {83, seedinv_FB},  {85, seedinv_SL},   {86, seedinv_FC},   {87, seedinv_VR},
    {88, seedinv_VT},  {115, seedinv_VX},  {90, seedinv_NP},   {117, seedinv_LN},
    {118, seedinv_LS}, {119, seedinv_BK},  {120, seedinv_SP},  {89, seedinv_plus_minus},
    {121, seedinv_QU}, {123, seedinv_ZO},  {124, seedinv_TRA}, {51, seedinv_n0},
    {52, seedinv_n1},  {53, seedinv_n2},   {54, seedinv_n3},   {55, seedinv_n4},
    {56, seedinv_n5},  {57, seedinv_n6},   {58, seedinv_n7},   {59, seedinv_n8},
    {60, seedinv_n9},  {24, seedinv_TEN},  {61, seedinv_AN},   {22, seedinv_BY},
    {23, seedinv_BN},  {62, seedinv_CTR},  {63, seedinv_CCN},  {64, seedinv_CCT},
    {65, seedinv_CNM}, {66, seedinv_AD},   {67, seedinv_ZC},   {131, seedinv_GR},
    {132, seedinv_CK}, {133, seedinv_SID}, {134, seedinv_BNM}, {135, seedinv_HQ},
    {136, seedinv_HT}, {137, seedinv_PDF}, {138, seedinv_CH},  {139, seedinv_PRG},
    {70, seedinv_PM}};
// A new pair needs a new number here. The block's map_count is taken from seedinv_map_count, so
// the two have to agree.
static_assert(sizeof header_map / sizeof header_map[0] == 93);

bool invoice_screen() {
  for (const char *name : {"SI", "POS", "OBZ_SI"})
    if (acc_screen_is(0, name, 0)) return true;
  return false;
}

std::string setting(memory_module *defaults, int32_t scope, const char *key) {
  // The buffer starts empty, so a lookup that writes nothing reads as an empty setting. Values are
  // limited to 255 characters.
  char v[256] = "";
  up_setting(defaults, scope, key, v, sizeof v - 1);
  return v;
}

bool begins_yes(const std::string &v) {
  return !v.empty() && (v[0] == 'Y' || v[0] == 'y');
}
// An empty setting is neither yes nor no. Testing with !begins_no therefore makes a setting on by
// default, and begins_yes makes it off by default.
bool begins_no(const std::string &v) {
  return !v.empty() && (v[0] == 'N' || v[0] == 'n');
}

// A rate setting with four implied decimals ("7" is 70000); 0 when empty or not a number.
int32_t rate_of(const std::string &v) {
  char s[64];
  str_copy(v.c_str(), s, sizeof s - 1);
  str_trim(s);
  // Blank or unreadable text gives 0, which the tax code below treats as a rate that was not set.
  if (!s[0] || !str_to_scaled(s, 4, sizeof s - 1)) return 0;
  return static_cast<int32_t>(sb_text_to_int64(s));
}

void read_settings(seedinv_block *b) {
  memory_module *d = b->sys_defaults;
  seed_settings &s = settings;
  // The whole value has to be "Y" here: "y" or "YES" leaves this off, unlike the settings tested
  // by their first letter.
  s.auto_receive = setting(d, -1, "AUTORECEIVE") == "Y";
  b->onscreen_mix = setting(d, -1, "ONSCREENMIX") == "Y";
  // Cash sales stay allowed unless the setting begins with N.
  s.allow_cash_sales = !begins_no(setting(d, -1, "ALLOWCASHSALES"));
  s.zero_shipped_from_so = begins_yes(setting(d, -1, "ZEROSHIPPEDFROMSO"));
  s.all_items_taxable = !begins_no(setting(d, -1, "ALLITEMSTAXABLE"));
  s.allow_negative = begins_yes(setting(d, -1, "NEG"));
  // The sense is turned round: a "no" to changing prices locks them, and a missing setting leaves
  // them open.
  s.price_locked = begins_no(setting(d, -1, "CHANGE SI PRICE"));
  str_copy(setting(d, -1, "PIM").c_str(), b->pim, sizeof b->pim - 1);
  s.hold_password = begins_yes(setting(d, -1, "CUSTOMERHOLDPASSWORD"));
  s.over_limit_password = begins_yes(setting(d, -1, "OVERCREDITLIMITPASSWORD"));
}

// The three sales-tax rates: each one set alone; the first present one is the fallback of the
// others, else "VATRATE" (when not zero), else "GSTRATE".
void read_tax_rates(memory_module *d) {
  seed_settings &s = settings;
  // A rate whose setting is gone is not kept from an earlier start.
  s.seed_tax_rate = s.nonseed_tax_rate = s.noninv_tax_rate = 0;
  // Holds the first rate that is not zero, in the order seed, nonseed, noninventory. With just
  // NONSEEDTAXRATE at "5", it becomes 50000 and all three rates end up as 50000.
  int32_t fallback = 0;
  const std::string seed = setting(d, -1, "SEEDTAXRATE");
  const std::string nonseed = setting(d, -1, "NONSEEDTAXRATE");
  const std::string noninv = setting(d, -1, "NONINVTAXRATE");
  if (!seed.empty()) fallback = s.seed_tax_rate = rate_of(seed);
  if (!nonseed.empty()) {
    s.nonseed_tax_rate = rate_of(nonseed);
    if (!fallback) fallback = s.nonseed_tax_rate;
  }
  if (!noninv.empty()) {
    s.noninv_tax_rate = rate_of(noninv);
    if (!fallback) fallback = s.noninv_tax_rate;
  }
  // None of the three gave a rate. A VATRATE that is zero or unreadable still lets GSTRATE have
  // its turn.
  if (!fallback) {
    const std::string vat = setting(d, -1, "VATRATE");
    if (!vat.empty() && rate_of(vat)) {
      fallback = rate_of(vat);
    } else {
      const std::string gst = setting(d, -1, "GSTRATE");
      if (!gst.empty()) fallback = rate_of(gst);
    }
  }
  // Zero means not set, so a rate entered as "0" also takes the fallback when there is one.
  for (int32_t *r : {&s.seed_tax_rate, &s.nonseed_tax_rate, &s.noninv_tax_rate})
    if (!*r) *r = fallback;
}

int64_t defaults_link(const seedinv_block *b, int16_t element) {
  // Without a defaults record the link is 0, so the accounts read from it come out empty instead
  // of failing.
  return b->sys_defaults ? fld_dint(b->sys_defaults, 1, element) : 0;
}

// An account and its center lie in neighboring elements: first 51 reads the account from 51 and
// the center from 52. The other members are zeroed. A text buffer, when given, needs 41
// characters.
void read_default(const seedinv_block *b, int16_t first, RelGL *gl, char *text) {
  *gl = RelGL{};
  gl->gl_account = defaults_link(b, first);
  gl->center1 = defaults_link(b, static_cast<int16_t>(first + 1));
  if (text) dspaccount(gl, text, 40);
}

void read_accounts(seedinv_block *b) {
  read_default(b, 51, &b->dflt_acct_51, b->dflt_acct_51_text);
  // The tax account starts as default 51 and is replaced only when VATGL, or GSTGL in its absence,
  // parses to a real account. A setting that cannot be read leaves the default in place.
  b->tax_acct = b->dflt_acct_51;
  std::string gl = setting(b->sys_defaults, 0, "VATGL");
  if (gl.empty()) gl = setting(b->sys_defaults, 0, "GSTGL");
  if (!gl.empty()) {
    RelGL parsed{};
    defaccount(gl.c_str(), &parsed);
    if (parsed.gl_account) b->tax_acct = parsed;
  }
  read_default(b, 7, &b->dflt_acct_7, b->dflt_acct_7_text);
  read_default(b, 65, &b->dflt_acct_65, b->dflt_acct_65_text);
  read_default(b, 81, &b->dflt_acct_81, b->dflt_acct_81_text);
  read_default(b, 13, &b->dflt_acct_13, b->dflt_acct_13_text);
  read_default(b, 11, &b->dflt_acct_11, nullptr);
  read_default(b, 9, &b->dflt_acct_9, nullptr);
  read_default(b, 55, &b->dflt_acct_55, nullptr);
}

// The scanner's prefix and suffix characters end the input of the entry prompts, from the
// customer's name through the line amount; a character the prompt has already is not added.
}  // namespace

// Needs the prompt cache filled, so seed_start calls it late. Running it again changes nothing,
// because a character that is already present is skipped.
void seed_add_barcode_characters(PWS *w, const seedinv_block *b) {
  const auto *ps = static_cast<const printer_state *>(w->lib_data[lib_slot::printers]);
  memory_module *rec = w->screen_rec;
  if (!ps || !rec) return;
  // Just the first character of the prefix and of the suffix is used; a zero one is passed over in
  // the loop.
  const char marks[2] = {ps->barcode_prefix[0], ps->barcode_suffix[0]};
  if (!marks[0] && !marks[1]) return;
  // Both ends of the range have to exist on the screen. The loop goes by prompt number, so every
  // prompt numbered between the two is included.
  const uint16_t from = b->pmt_cache[seedinv_NA], to = b->pmt_cache[seedinv_AM];
  if (!from || !to) return;
  for (uint16_t p = from; p <= to; ++p) {
    std::string keys = fld_text(rec, scr_field::exit_keys, static_cast<int16_t>(p));
    // The stored text counts up to its first \xFF character; without one it is taken whole.
    keys = keys.substr(0, keys.find('\xFF'));
    if (keys.size() > barcode_text_max) keys.resize(barcode_text_max);
    bool changed = false;
    for (const char c : marks) {
      // When prefix and suffix are the same character, the second pass finds what the first one
      // added and skips it.
      if (!c || keys.find(c) != std::string::npos) continue;
      keys.insert(keys.begin(), c);
      changed = true;
    }
    // The marks were put in front, so this cut drops characters from the old end and keeps the
    // marks.
    if (keys.size() > barcode_text_max) keys.resize(barcode_text_max);
    // Prompts that gained nothing are not written back.
    if (changed) fld_put_copy(rec, scr_field::exit_keys, static_cast<int16_t>(p), keys.c_str());
  }
}

namespace {

// The salesman of a stored invoice (its field 4) lists the signed-on user in its field 3.
bool own_invoice(int16_t db, memory_module *invoice) {
  // The link to the salesman is 64 bits wide and is split into two halves for the read. An invoice
  // without a salesman belongs to nobody and gives false.
  const int64_t rep = invoice ? fld_dint(invoice, 4, 0) : 0;
  if (!rep) return false;
  memory_module *r = rcred(db, static_cast<uint32_t>(rep),
                           static_cast<uint32_t>(static_cast<uint64_t>(rep) >> 32));
  if (!r) return false;
  const char *user = globals_block()->user_name;
  bool listed = false;
  const int32_t n = fld_text_count(r, 3);
  for (int16_t i = 1; i <= n && !listed; ++i) {
    char t[80];
    str_copy(fld_text(r, 3, i), t, sizeof t - 1);
    // An empty user name never matches, so a blank entry in the list cannot make an invoice the
    // user's own.
    listed = user[0] && std::strcmp(t, user) == 0;
  }
  sb_free_module(r);
  return listed;
}

// Zero and negative addresses give null without a read. The caller owns the record and has to free
// it.
memory_module *read_at(int16_t db, int64_t dma) {
  if (dma <= 0) return nullptr;
  return rcred(db, static_cast<uint32_t>(dma),
               static_cast<uint32_t>(static_cast<uint64_t>(dma) >> 32));
}

// The pointer is cleared after the free, so a second release of the same member does nothing.
void release(memory_module **m) {
  if (*m) sb_free_module(*m);
  *m = nullptr;
}

// A memorized document: the invoice it names, loaded and then made a new invoice.
void open_memorized(PWS *w, seedinv_block *b, int16_t db) {
  // On entry inv_dma still holds the address of the memorized document; it is kept in memo_dma
  // before being replaced by the invoice found in field 1.
  b->memo_dma = b->inv_dma;
  memory_module *memo = read_at(db, b->inv_dma);
  b->inv_dma = memo ? fld_dint(memo, 1, 0) : 0;
  if (memo) sb_free_module(memo);
  // A memorized document that names no invoice stops here, and the blank new invoice stays on the
  // screen.
  if (!b->inv_dma) return;
  w->pws_flags1 &= ~pws1_value_changed;
  // The address is kept in a local across the load and put back afterward, so it holds whatever
  // the load does to the block.
  const int64_t memo_dma = b->memo_dma;
  seed_load_invoice(w, db);
  b->memo_dma = memo_dma;
  // From here the loaded copy is turned into a new document: next number, today's date text, and
  // the prompts and links that belong to the old invoice emptied.
  seed_put(b, seedinv_at, "Add:");
  char number[40] = "";
  smod_next_number(db, "si", "si", 0, globals_block()->station_id, number, sizeof number - 1);
  // When no next number comes back, the number prompt keeps what the load put there.
  if (number[0]) seed_put(b, seedinv_SI, number);
  seed_put(b, seedinv_DT, b->date_text);
  for (seedinv_label l : {seedinv_SD, seedinv_DD, seedinv_DU}) seed_put(b, l, "");
  // These two carry a link besides their text, and both have to go or the copy would still point
  // at the old documents.
  for (seedinv_label l : {seedinv_PA, seedinv_SO}) {
    seed_put(b, l, "");
    seed_put_link(b, l, 0);
  }
  seed_put(b, seedinv_CR, "");
  seed_put(b, seedinv_FL, "");
  seed_clear_void(w, b);
  // Releasing both records and clearing inv_dma cuts the tie to the stored invoice, so the screen
  // no longer holds its record or address.
  release(&b->inv_rec);
  release(&b->tj_rec);
  b->inv_dma = 0;
  b->changed = b->entered = 0;
}

// Opens the document whose address the parent screen left in handoff_dma. An invoice is loaded as
// it is, a memorized one becomes a new invoice, and anything else leaves the blank one in place.
// The parent's address is cleared on every path so the same document is not handed over twice.
void hand_over(PWS *w, seedinv_block *b, int16_t db) {
  b->saved_doc_key[0] = 0;
  PWS *parent = w->parent_pws;
  b->inv_dma = parent ? parent->handoff_dma : 0;
  const auto lo = static_cast<uint32_t>(b->inv_dma);
  const auto hi = static_cast<uint32_t>(static_cast<uint64_t>(b->inv_dma) >> 32);
  memory_module *handed = read_at(db, b->inv_dma);
  if (handed && acc_rec_is(lo, hi, handed, "SI")) {
    // The screen's last document keys are saved in the block before the load begins.
    str_copy(w->last_doc_key, b->saved_doc_key, sizeof b->saved_doc_key - 1);
    str_copy(w->last_doc_key2, b->saved_doc_key2, sizeof b->saved_doc_key2 - 1);
    b->saved_doc_flag = static_cast<uint16_t>(w->last_doc_flag);
    w->pws_flags1 &= ~pws1_value_changed;
    // The check comes before the load, so a refused invoice never reaches the screen. This branch
    // returns early and therefore frees the record and clears the handoff itself.
    if (b->own_invoices_only && !own_invoice(db, handed)) {
      sb_free_module(handed);
      b->inv_dma = 0;
      msg_show(msg_refusal, "This invoice belongs to another\rsalesman. You may not view it.");
      seed_quit();
      if (parent) parent->handoff_dma = 0;
      return;
    }
    seed_load_invoice(w, db);
  } else if (handed && acc_rec_is(lo, hi, handed, "MEMORIZE")) {
    open_memorized(w, b, db);
  } else {
    b->inv_dma = 0;  // nothing, or a record of another kind: the new invoice stays
  }
  // The loaders are not given this record; they work from b->inv_dma, so it is freed here on the
  // remaining paths.
  if (handed) sb_free_module(handed);
  if (parent) parent->handoff_dma = 0;
}

}  // namespace

// The reference is to the live settings, so a caller that keeps it sees the values of a later
// start. Before the first start they are all zero.
const seed_settings &seed_current_settings() {
  return settings;
}

// Runs once per screen start, and the order carries weight: the prompt cache comes before
// everything that looks up a prompt, the defaults record before the settings, rates and accounts,
// and the blank invoice before the handed-over document.
void seed_start(PWS *w, seedinv_block *b) {
  const auto db = static_cast<int16_t>(w->db_number);
  // Refused without the invoice's access, the seed option, its right or a record to work on.
  if (!up_has_access(access_invoice) || !up_option(option_class, option_seed) ||
      !up_has_right(rights_class, rights_item, right_open) || !fld_slot_mmd(0, 0)) {
    // Refusal happens before the block is touched; the two flags tell the screen to end.
    w->pws_flags1 |= pws1_end_screen;
    w->pws_flags2 |= pws2_removing;  // the program refused to start
    return;
  }
  // The quiet flag covers the three right lookups below and is taken off directly after them.
  w->pws_flags1 |= pws1_quiet;
  if (up_has_right(rights_class, rights_item, right_hold)) w->pws_flags5 |= pws5_hold_request;
  if (up_has_right(period_class, period_item, period_right)) b->may_post_outside_period = 1;
  const bool restricted = up_has_right(rights_class, rights_item, right_restricted);
  w->pws_flags1 &= ~pws1_quiet;

  // Looks up every label once, quietly, since a screen need not have them all. A label without
  // text is stored as 0, and later code tests for 0 before using a prompt.
  w->pws_flags6 |= pws6_quiet_labels;
  for (int i = 0; i < seedinv_label_count; ++i)
    b->pmt_cache[i] = seedinv_label_text[i] ? pmtlbl(seedinv_label_text[i]) : 0;
  // "UC" and "AM" are asked once more; the later answer stands.
  b->pmt_cache[seedinv_UC] = pmtlbl("UC");
  b->pmt_cache[seedinv_AM] = pmtlbl("AM");
  w->pws_flags6 &= ~pws6_quiet_labels;

  b->map_count = seedinv_map_count;
  // Entries not covered by the table stay 0. The fill has to come after the prompt cache, whose
  // numbers it copies.
  std::memset(b->map_field, 0, sizeof b->map_field);
  std::memset(b->map_prompt, 0, sizeof b->map_prompt);
  for (size_t i = 0; i < sizeof header_map / sizeof header_map[0]; ++i) {
    b->map_field[i] = header_map[i].field;
    b->map_prompt[i] = b->pmt_cache[header_map[i].label];
  }

  // A record still held from an earlier start is used again instead of being read anew.
  if (!b->sys_defaults) b->sys_defaults = rcone(db, system_defaults_slot);
  settings.site_pelloran = acc_site_is("PELLORAN") ? 1 : 0;
  settings.site_morrow = acc_site_is("MORROW") ? 1 : 0;
  if (settings.site_morrow) {
    GetTreatmentList(db, b->treatments, sizeof b->treatments - 1);
    // At this site the prompt's default value is emptied, provided the screen has the prompt and
    // its record is loaded.
    if (const uint16_t tr = b->pmt_cache[seedinv_TR]; tr && w->screen_rec)
      fld_put_copy(w->screen_rec, scr_field::default_value, static_cast<int16_t>(tr), "");
  }
  acc_defaults_loaded(b->sys_defaults);
  read_settings(b);

  pos_setup(w);
  global_block *gb = globals_block();
  if (gb->xc_state == 2 && b->pmt_cache[seedinv_XC]) vanish(b->pmt_cache[seedinv_XC], -1);

  read_tax_rates(b->sys_defaults);
  read_accounts(b);
  // The shared rate is filled only while it is still 0, so a value set elsewhere stands. The
  // stored text is divided by a million: "70000" becomes 0.07, a rate of 7 percent.
  if (gb->tax_rate == 0 && b->sys_defaults)
    gb->tax_rate = str_to_double(fld_text(b->sys_defaults, 2, 11)) / 1000000.0;

  if (restricted) {
    // The two limits are read just for users holding the restricted right. This one has to be set
    // before hand_over, which checks it. Indexing an empty setting yields a zero character, so a
    // missing value means no limit.
    b->own_invoices_only = setting(b->sys_defaults, -1, "LSV")[0] == 'Y' ? 1 : 0;
    char locations[sizeof b->limit_location];
    str_copy(setting(b->sys_defaults, -1, "LIMITLOCATION").c_str(), locations,
             sizeof locations - 1);
    // Locations may be separated by semicolons in the setting; the block keeps them with commas.
    str_replace_char(locations, ';', ',');
    str_copy(locations, b->limit_location, sizeof b->limit_location - 1);
  }
  settings.report_prepay = setting(b->sys_defaults, -1, "REPORT PREPAY")[0] == 'Y';
  sg_setup(db, w, b->pmt_cache[seedinv_PK], b->pmt_cache[seedinv_LOC]);

  // From here the block is brought back to a clean state, so nothing of an earlier start's invoice
  // remains.
  b->terms_keep_cc = 0;
  w->date_prompt = static_cast<int16_t>(b->pmt_cache[seedinv_DT]);
  b->prepaid = 0;
  b->terms_quiet = 0;
  release(&b->inv_rec);
  b->inv_dma = 0;
  str_copy(seed_text(b, seedinv_bang).c_str(), b->bang_text, sizeof b->bang_text - 1);
  // A scratch record of search keys per screen start; one left by a start without a quit goes
  // first (the search library's start forgets it).
  release(&b->search.key_rec);
  b->search.at_pmt = b->pmt_cache[seedinv_at];
  b->search.bang_pmt = b->pmt_cache[seedinv_bang];
  srch_init(&b->search);
  // The key record is made after srch_init, which would otherwise forget it.
  b->search.key_rec = rctmp();

  // The filing thread's events, signalled at first; a second start keeps the ones it has.
  for (win_event **e : {&b->ev_taken, &b->ev_idle, &b->ev_go})
    if (!*e) *e = win_event_create(1, 1);
  // No filing is under way at the start, so its address is cleared before the transaction screen
  // is opened.
  b->tj_dma = 0;
  if (gb->system_flags & gb_sys_open_transact) trn_open_screen(db);

  // The blank invoice is set up first; hand_over at the end replaces it if a document is waiting.
  seed_new_invoice(db);
  null_pageline();
  seed_add_barcode_characters(w, b);
  // The invoice file in the standard-file cache, where the number lookups and the record kinds
  // find it (the sales invoice's own step).
  si_invoice_file(db);
  // Comes last because loading a document uses the prompt cache, the settings and the restriction
  // set above.
  hand_over(w, b, db);
}

// The text is emptied first, so a read that writes nothing leaves "". Size counts characters
// without the closing zero; seed_start passes one less than its buffer holds.
void GetTreatmentList(int16_t db, char *out, int32_t size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  smod_text_block(db, "SO", "TR", 0, "", out, size);
}

// The invoice screens' part of ini, after the block is made (frame.cpp).
bool seed_invoice_screen() {
  // Makes the screen test, which is local to this file, available to the code that creates the
  // block.
  return invoice_screen();
}
