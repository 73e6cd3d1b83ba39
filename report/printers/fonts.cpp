// The fonts screen: the two screen fonts and the report font of the company, with a sample
// line of each, kept in the System Defaults record and given to the screen run time and the
// report run time when filed.
#include <algorithm>
#include <string>

#include "common/screen.h"
#include "device.h"
#include "device_text.h"
#include "global_block.h"
#include "platform/gfx/dc.h"
#include "printers.h"
#include "pws.h"
#include "record.h"
#include "rt/error.h"
#include "rt/field.h"
#include "rt/string.h"

namespace {

// Carries three fonts between the screen's prompts, the System Defaults record and the two run
// times. display_fonts fills the prompts from the record and then draws the samples; show_font
// redraws one sample while the user edits; file_fonts writes the prompts back to the record and
// then updates the global block and the report run time. The prompts are the state these share:
// samples are built from what the prompts hold, not from the record, so prompts must be filled
// before make_sample runs.
constexpr int16_t system_defaults_slot = 10;
// Both screen sizes share el_sizes as "first,second", such as "12,10"; the report size has an
// element of its own.
constexpr int16_t el_font1 = 47, el_font2 = 48, el_sizes = 49, el_report_font = 50,
                  el_report_size = 51;  // field 2 of System Defaults
constexpr uint16_t p_font1 = 4, p_size1 = 5, p_font2 = 6, p_size2 = 7, p_report_font = 8,
                   p_report_size = 9, p_samples = 10;
constexpr int32_t handled = 0xfffe;
constexpr char sample_text[] = "0123,AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPp";

// Owns one record module and gives it back through rcdmp on each way out of a handler. Copying is
// deleted because two holders would dump the same module twice.
struct held_record {
  explicit held_record(memory_module *m) : m_(m) {}
  ~held_record() {
    if (m_) rcdmp(m_);
  }
  held_record(const held_record &) = delete;
  held_record &operator=(const held_record &) = delete;
  memory_module *get() const { return m_; }
  // Hands the module over and empties the holder, so the destructor leaves it alone afterwards.
  memory_module *release() {
    memory_module *m = m_;
    m_ = nullptr;
    return m;
  }

 private:
  memory_module *m_;
};

std::string value(uint16_t p) {
  return ptr_element(nullptr, int16_t(p), 1);
}

void put(uint16_t p, int16_t element, const std::string &text) {
  fld_put(nullptr, int16_t(p), element, text.c_str());
}

// Vertical dots per inch, from the drawing context if there is one, else the window's. With no
// context, or a figure of zero or less, 96 is taken, so the result is above zero.
int32_t screen_dpi_y(PWS *w) {
  auto *dc = static_cast<gfx_dc *>(w->hdc_draw ? w->hdc_draw : w->hdc_window);
  const int32_t v = dc ? gfx_dc_caps(dc, gfx_cap_logpixelsy) : 0;
  return v > 0 ? v : 96;
}

// Cuts src to room - 1 characters and ends it with NUL. The room must be at least 1, as room - 1
// would wrap at zero.
void copy_name(char *dst, size_t room, const std::string &src) {
  const size_t n = std::min(src.size(), room - 1);
  src.copy(dst, n);
  dst[n] = 0;
}

// Sample k (1 screen font, 2 second screen font, 3 report font) into prompt 10's element k;
// nothing for a font without a name.
void make_sample(PWS *w, int16_t k) {
  static const uint16_t fonts[] = {p_font1, p_font2, p_report_font};
  static const uint16_t sizes[] = {p_size1, p_size2, p_report_size};
  const std::string font = value(fonts[k - 1]);
  if (font.empty()) return;
  std::string size = value(sizes[k - 1]);
  if (size.empty()) size = "12";
  // The report font is shown as it will print: points made pixels of the screen.
  if (k == 3) size = std::to_string(str_to_int(size.c_str()) * (screen_dpi_y(w) * 100 / 72) / 100);
  // Size 15 and font ARIAL give "{{s=15,f=ARIAL}}" followed by the sample characters. The font
  // code comes first, so the cut below normally costs only the end of the sample.
  std::string s = "{{s=" + size + ",f=" + font + "}}" + sample_text;
  if (s.size() > 139) s.resize(139);
  put(p_samples, k, s);
}

// Prompts 4 and 5 give 1, 6 and 7 give 2; any other prompt counts as the report font.
int16_t sample_of(uint16_t prompt_no) {
  if (prompt_no == p_font1 || prompt_no == p_size1) return 1;
  if (prompt_no == p_font2 || prompt_no == p_size2) return 2;
  return 3;
}

}  // namespace

extern "C" {

int32_t display_fonts() {
  PWS *w = pws_preamble();
  if (!w) return 0;
  held_record defaults(rcone(int16_t(w->db_number), system_defaults_slot));
  memory_module *r = defaults.get();
  if (r) {
    put(p_font1, 1, ptr_element(r, 2, el_font1));
    put(p_font2, 1, ptr_element(r, 2, el_font2));
    put(p_report_font, 1, ptr_element(r, 2, el_report_font));
    put(p_report_size, 1, ptr_element(r, 2, el_report_size));
    std::string sizes = ptr_element(r, 2, el_sizes);
    if (sizes.size() > 139) sizes.resize(139);
    const size_t comma = sizes.find(',');
    put(p_size1, 1, sizes.substr(0, comma));
    // "12,10" splits into 12 and 10. Without a comma the whole text is the first size and the
    // second prompt is emptied.
    put(p_size2, 1, comma == std::string::npos ? "" : sizes.substr(comma + 1));
  }
  for (int16_t k = 1; k <= 3; ++k) make_sample(w, k);
  return 0;
}

int32_t file_fonts() {
  PWS *w = pws_preamble();
  if (!w) return handled;
  const int16_t db = int16_t(w->db_number);
  global_block *gb = globals_block();
  const std::string f1 = value(p_font1), f2 = value(p_font2), s1 = value(p_size1),
                    s2 = value(p_size2), rf = value(p_report_font), rsz = value(p_report_size);
  held_record defaults(rconel(db, system_defaults_slot));
  memory_module *r = defaults.get();
  if (!r) {
    // Ending the screen would tell the user the fonts were kept.
    msg_show(msg_notice, "The System Defaults could not be read: the fonts were not filed.");
    return handled;
  }
  std::string sizes = s1 + "," + s2;
  if (sizes.size() > 19) sizes.resize(19);
  if (!sizes.empty() && sizes.front() == ',') sizes.erase(0, 1);
  if (!sizes.empty() && sizes.back() == ',') sizes.pop_back();
  fld_put(r, 2, el_font1, f1.c_str());
  fld_put(r, 2, el_font2, f2.c_str());
  fld_put(r, 2, el_sizes, sizes.c_str());
  fld_put(r, 2, el_report_font, rf.c_str());
  fld_put(r, 2, el_report_size, rsz.c_str());
  // The module goes to rcwrtd and is no longer the holder's to dump. On failure the handler stops
  // here, so the globals and the report run time keep their old fonts and the screen stays open.
  if (!rcwrtd(db, defaults.release())) return handled;  // the record engine said why
  // The record keeps a blank name or size as the user left it; the defaults ARIAL and 16 are
  // filled in just for the running values.
  copy_name(gb->default_font, sizeof gb->default_font, f1.empty() ? "ARIAL" : f1);
  copy_name(gb->default_font2, sizeof gb->default_font2, f2.empty() ? "ARIAL" : f2);
  const int32_t n1 = str_to_int(s1.c_str()), n2 = str_to_int(s2.c_str());
  gb->default_font_size = uint16_t(n1 > 0 ? n1 : 16);
  gb->default_font_size2 = uint16_t(n2 > 0 ? n2 : 16);
  const auto *ps = static_cast<const printer_state *>(w->lib_data[lib_slot::printers]);
  const int32_t report_size = str_to_int(rsz.c_str());
  const ptr_report_calls rpt = ptr_report();
  if (rpt.set_report_font)
    rpt.set_report_font(rf.empty() ? "ARIAL" : rf.c_str(),
                        uint32_t(report_size > 0 ? report_size : 12), ps ? ps->device_name : "");
  // Set last, so the screen ends only once the record is written.
  w->pws_flags1 |= pws1_end_screen;
  return handled;
}

int32_t show_font() {
  PWS *w = pws_preamble();
  if (!w) return handled;
  const int16_t k = sample_of(w->cur_prompt);
  static const uint16_t fonts[] = {p_font1, p_font2, p_report_font};
  // make_sample would do nothing without a font name; leaving here also skips the prompt call.
  if (value(fonts[k - 1]).empty()) return handled;
  make_sample(w, k);
  prompt(3, p_samples);
  return handled;
}

}  // extern "C"
