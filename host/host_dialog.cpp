// The message library's window back-end: a box on the asking screen's window, answered by the
// keys of that window while the screen's thread waits here.
#include "host/host_dialog.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "common/input.h"
#include "common/screen.h"
#include "global_block.h"
#include "host/host_window.h"
#include "input/key_wait.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/picture.h"
#include "platform/ui/keys.h"
#include "platform/win/thread.h"
#include "prompt_record.h"
#include "pws.h"
#include "screen/paint/buttons.h"
#include "texts.h"
#include "trace_frame.h"

// The host's present of every window (host_window.cpp), for the box to be seen at once.
void host_present_windows();

namespace {

constexpr int margin = 12;  // pixels between the frame and the text
constexpr int border = 2;   // the frame's width
constexpr uint32_t poll_ms = 10;
constexpr gfx_color colour_face = gfx_rgb(255, 255, 225);
constexpr gfx_color colour_frame = gfx_rgb(0, 84, 147);
constexpr gfx_color colour_text = gfx_rgb(0, 0, 0);
constexpr gfx_color colour_hint = gfx_rgb(64, 64, 64);
constexpr gfx_color colour_field = gfx_rgb(255, 255, 255);

bool is_question(msg_kind k) {
  return k == msg_kind_ask || k == msg_kind_choose || k == msg_kind_input ||
         k == msg_kind_pick_file || k == msg_kind_pick_row;
}

bool typed_kind(msg_kind k) {
  return k == msg_kind_input || k == msg_kind_pick_file || k == msg_kind_pick_row;
}

char upper(uint16_t code) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(code)));
}

// The choice letters a question names as "V = Void, D = Delete, Q = Quit".
std::string letters_of(const char *text) {
  std::string out;
  const size_t n = std::strlen(text);
  for (size_t i = 0; i + 2 < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool starts = i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
    const bool ends = i + 1 < n && !std::isalnum(static_cast<unsigned char>(text[i + 1]));
    if (!starts || !ends || !std::isalpha(c)) continue;
    size_t j = i + 1;
    while (j < n && text[j] == ' ') ++j;
    if (j < n && text[j] == '=' && out.find(upper(c)) == std::string::npos) out += upper(c);
  }
  return out;
}

bool allowed_char(const std::string &allowed, unsigned char c) {
  if (allowed.empty()) return true;
  for (unsigned char a : allowed)
    if (a == c || std::toupper(a) == std::toupper(c)) return true;
  return false;
}

void finish(host_dialog *d, int32_t result) {
  d->result = result;
  d->done = true;
}

}  // namespace

host_dialog host_dialog_for(const msg_request &r) {
  host_dialog d;
  d.kind = r.kind;
  d.hidden = r.kind == msg_kind_input && (r.flags & msg_input_hidden);
  d.allowed = r.allowed ? r.allowed : "";
  d.max = std::max(0, r.max);
  if (r.kind == msg_kind_choose) d.letters = letters_of(r.text ? r.text : "");
  // A question whose yes gives work up ("Abandon your changes") asks with its second answer as
  // the default: Enter keeps the work, and only a typed Y gives it up.
  d.enter_says_no =
      (r.kind == msg_kind_ask || r.kind == msg_kind_choose) && (r.flags & msg_default_no);
  // An input starts from what its field holds; a hidden one starts empty.
  if (typed_kind(r.kind) && r.answer && !d.hidden)
    d.typed.assign(r.answer, strnlen(r.answer, static_cast<size_t>(d.max)));
  return d;
}

bool host_dialog_key(host_dialog *d, uint16_t code) {
  if (d->done) return true;
  const bool printable = code >= 32 && code <= 255 && code != 0xFE && code != 0xFF;
  switch (d->kind) {
    case msg_kind_ask:
    case msg_kind_choose: {
      const char c = upper(code);
      if ((code == ui_key_enter && !d->enter_says_no) || (printable && c == 'Y')) {
        finish(d, 1);
      } else if (code == ui_key_enter) {
        finish(d, 0);
      } else if (code == ui_key_escape || (printable && c == 'N')) {
        finish(d, 0);
      } else if (d->kind == msg_kind_choose && printable &&
                 d->letters.find(c) != std::string::npos) {
        finish(d, static_cast<unsigned char>(c));
      }
      break;
    }
    case msg_kind_input:
    case msg_kind_pick_file:
    case msg_kind_pick_row:
      if (code == ui_key_enter) {
        finish(d, 1);
      } else if (code == ui_key_escape) {
        finish(d, 0);
      } else if (code == ui_key_backspace) {
        if (!d->typed.empty()) d->typed.pop_back();
      } else if (printable && d->max == 1 && !d->allowed.empty() &&
                 allowed_char(d->allowed, static_cast<unsigned char>(code))) {
        // A one-letter answer from a set of letters is taken as typed, over the one preset.
        d->typed.assign(1, static_cast<char>(code));
        finish(d, 1);
      } else if (printable && allowed_char(d->allowed, static_cast<unsigned char>(code)) &&
                 static_cast<int32_t>(d->typed.size()) < d->max) {
        d->typed += static_cast<char>(code);
        // A one-letter answer from a set of letters (the void's V, D or Q) is taken as typed.
        if (d->max == 1 && !d->allowed.empty()) finish(d, 1);
      }
      break;
    default:
      if (code == ui_key_enter || code == ui_key_escape || code == ' ') finish(d, 0);
      break;
  }
  return d->done;
}

std::string host_dialog_hint(const host_dialog &d) {
  switch (d.kind) {
    case msg_kind_ask:
      return d.enter_says_no ? "Y = Yes, N = No (Enter or Esc = No)"
                             : "Y = Yes, N = No (Enter = Yes, Esc = No)";
    case msg_kind_choose:
      if (!d.letters.empty()) return "Type the letter of your choice (Esc = No)";
      return d.enter_says_no ? "Y = Yes, N = No (Enter or Esc = No)"
                             : "Y = Yes, N = No (Enter = Yes, Esc = No)";
    case msg_kind_input:
    case msg_kind_pick_file:
    case msg_kind_pick_row:
      return d.max == 1 && !d.allowed.empty() ? "Type the letter of your choice (Esc = Cancel)"
                                              : "Enter = OK, Esc = Cancel";
    default:
      return "Enter = OK";
  }
}

std::string host_dialog_field(const host_dialog &d) {
  return d.hidden ? std::string(d.typed.size(), '*') : d.typed;
}

namespace {

// The lines of a text as the box shows them: 0xFE and '\r' break them, and a line wider than
// the box may be is broken between words (a word wider still goes on a line of its own).
template <typename Measure>
std::vector<std::string> lines_of(const std::string &text, int widest, Measure measure) {
  std::vector<std::string> given(1);
  for (unsigned char c : text) {
    if (c == text_sep_line || c == '\r') {
      given.emplace_back();
    } else if (c != '\n' && c != 0xFF) {
      given.back() += static_cast<char>(c);
    }
  }
  std::vector<std::string> out;
  for (const std::string &line : given) {
    std::string now;
    size_t i = 0;
    while (i <= line.size()) {
      const size_t space = std::min(line.find(' ', i), line.size());
      const std::string word = line.substr(i, space - i);
      const std::string longer = now.empty() ? word : now + " " + word;
      if (!now.empty() && measure(longer) > widest) {
        out.push_back(now);
        now = word;
      } else {
        now = longer;
      }
      i = space + 1;
    }
    out.push_back(now);
  }
  return out;
}

void fill(gfx_dc *dc, int x, int y, int w, int h, gfx_color c) {
  gfx_rect r = {x, y, x + w, y + h};
  gfx_brush *b = gfx_brush_create_solid(c);
  gfx_fill_rect(dc, &r, b);
  gfx_brush_delete(b);
}

// A saved area of a context, put back when the box goes.
struct saved_area {
  gfx_dc *from = nullptr;
  gfx_dc *copy = nullptr;
  gfx_picture *picture = nullptr;
  gfx_picture *old = nullptr;
  int x = 0, y = 0, width = 0, height = 0;

  bool save(gfx_dc *dc, int ax, int ay, int w, int h) {
    from = dc;
    x = ax;
    y = ay;
    width = w;
    height = h;
    copy = gfx_dc_create_memory(nullptr);
    picture = gfx_picture_create(w, h, 24, 0, nullptr);
    if (!copy || !picture) return false;
    old = gfx_select_picture(copy, picture, nullptr);
    gfx_bit_blt(copy, 0, 0, w, h, dc, x, y, gfx_rop_srccopy);
    return true;
  }
  void put_back() {
    if (from && copy && picture)
      gfx_bit_blt(from, x, y, width, height, copy, 0, 0, gfx_rop_srccopy);
  }
  ~saved_area() {
    if (copy && picture) gfx_select_picture(copy, old, nullptr);
    if (picture) gfx_picture_destroy(picture);
    if (copy) gfx_dc_destroy(copy);
  }
};

// The box on a screen's window: its place, its lines and its drawing.
class dialog_box {
 public:
  dialog_box(PWS *pws, const msg_request &r, const host_dialog &d) : pws_(pws), d_(d) {
    window_ = static_cast<gfx_dc *>(pws->hdc_window);
    const global_block *gb = globals_block();
    font_size_ = pws->first_patch && pws->first_patch->font_size ? pws->first_patch->font_size
                 : gb->default_font_size                         ? gb->default_font_size
                                                                 : 10;
    // A line: the font's height in pixels with room above and below.
    line_height_ = font_size_ * 4 / 3 + 10;
    page_w_ = gfx_dc_width(window_);
    page_h_ = gfx_dc_height(window_);
    const int widest = std::max(80, page_w_ - 2 * (margin + border) - 8);
    auto measure = [this](const std::string &s) { return width_of(s); };
    lines_ = lines_of(r.text ? r.text : "", widest, measure);
    hint_ = host_dialog_hint(d);
    int text_w = std::max(width_of(hint_), 240);
    for (const std::string &l : lines_) text_w = std::max(text_w, width_of(l));
    if (typed_kind(d.kind)) {
      // The field is wide enough for its longest answer.
      const int field_chars = std::clamp(d.max, 1, 60);
      field_w_ = std::min(widest, width_of(std::string(static_cast<size_t>(field_chars), 'W')) + 8);
      text_w = std::max(text_w, field_w_);
    }
    width_ = std::min(page_w_, std::min(text_w, widest) + 2 * (margin + border));
    const int rows = static_cast<int>(lines_.size()) + 1 + (typed_kind(d.kind) ? 1 : 0);
    height_ = std::min(page_h_, rows * line_height_ + 2 * (margin + border) + margin / 2);
    x_ = std::max(0, (page_w_ - width_) / 2);
    y_ = std::max(0, (page_h_ - height_) / 3);
  }

  bool put_up() {
    if (!window_ || width_ <= 0 || height_ <= 0) return false;
    if (!under_.save(window_, x_, y_, width_, height_)) return false;
    gfx_dc *back = static_cast<gfx_dc *>(pws_->hdc_back);
    if (back && back != window_) under_back_.save(back, x_, y_, width_, height_);
    draw();
    return true;
  }

  void draw() {
    fill(window_, x_, y_, width_, height_, colour_frame);
    fill(window_, x_ + border, y_ + border, width_ - 2 * border, height_ - 2 * border, colour_face);
    int y = y_ + border + margin;
    const int x = x_ + border + margin;
    const int w = width_ - 2 * (border + margin);
    for (const std::string &l : lines_) {
      text(l, x, y, w, colour_text, colour_face);
      y += line_height_;
    }
    if (typed_kind(d_.kind)) {
      fill(window_, x - 1, y - 1, field_w_ + 2, line_height_ - 2, colour_hint);
      fill(window_, x, y, field_w_, line_height_ - 4, colour_field);
      text(host_dialog_field(d_) + "_", x, y, field_w_, colour_text, colour_field);
      y += line_height_;
    }
    text(hint_, x, y + buttons_h_ + margin / 2, w, colour_hint, colour_face);
  }

  // The buttons the asking program put up (their box b) get a row of their own above the hint:
  // the box is moved and widened to hold them where they stand.
  void make_room(const gfx_rect &b) {
    const int pad = margin + border;
    buttons_h_ = b.bottom - b.top + margin;
    height_ = std::min(page_h_, height_ + buttons_h_);
    const int row_top =
        border + margin +
        (static_cast<int>(lines_.size()) + (typed_kind(d_.kind) ? 1 : 0)) * line_height_;
    const int left = std::max(0, std::min(x_, b.left - pad));
    const int right = std::min(page_w_, std::max(x_ + width_, b.right + pad));
    x_ = left;
    width_ = right - left;
    y_ = std::clamp(b.top - row_top, 0, std::max(0, page_h_ - height_));
  }

  gfx_rect place() const { return {x_, y_, x_ + width_, y_ + height_}; }

  void take_down() {
    under_.put_back();
    under_back_.put_back();
  }

 private:
  // The screen's input library paints into its drawing context: the window's, while the box is up.
  void text(const std::string &s, int x, int y, int w, gfx_color ink, gfx_color back) {
    if (w <= 0) return;
    prompt_cell cell = {};
    cell.font_size = static_cast<uint8_t>(font_size_);
    cell.x = static_cast<uint16_t>(x);
    cell.y = static_cast<uint16_t>(y);
    cell.width = static_cast<uint16_t>(w);
    cell.height = static_cast<uint16_t>(line_height_ - 4);
    void *draw = pws_->hdc_draw;
    pws_->hdc_draw = window_;
    print_text_xyz(s.c_str(), ink, back, &cell);
    pws_->hdc_draw = draw;
  }

  int width_of(const std::string &s) {
    if (s.empty()) return 0;
    prompt_cell cell = {};
    cell.font_size = static_cast<uint8_t>(font_size_);
    return measure_text_xyz(0, s.c_str(), &cell) + 4;
  }

  PWS *pws_;
  const host_dialog &d_;  // the caller's, as it is typed
  gfx_dc *window_ = nullptr;
  int font_size_ = 10, line_height_ = 20, page_w_ = 0, page_h_ = 0;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0, field_w_ = 0, buttons_h_ = 0;
  std::vector<std::string> lines_;
  std::string hint_;
  saved_area under_, under_back_;
};

std::atomic<bool> show_messages{false};

// The boxes up now, by the screen they are on.
std::mutex boxes_lock;
std::map<PWS *, gfx_rect> boxes_up;

// A box up for as long as it lives.
struct box_shown {
  PWS *pws;
  box_shown(PWS *w, const gfx_rect &r) : pws(w) {
    std::lock_guard<std::mutex> g(boxes_lock);
    boxes_up[w] = r;
  }
  ~box_shown() {
    std::lock_guard<std::mutex> g(boxes_lock);
    boxes_up.erase(pws);
  }
};

// The box that holds the work space's buttons; false when it has none.
bool buttons_box(PWS *pws, gfx_rect *out) {
  bool any = false;
  for (const button_rec *b : pws->buttons) {
    if (!b || (b->flags & btn_list)) continue;
    const gfx_rect r = {b->cell.x, b->cell.y, b->cell.x + b->cell.width,
                        b->cell.y + b->cell.height};
    if (!any) *out = r;
    out->left = std::min(out->left, r.left);
    out->top = std::min(out->top, r.top);
    out->right = std::max(out->right, r.right);
    out->bottom = std::max(out->bottom, r.bottom);
    any = true;
  }
  return any;
}

// The work space's buttons painted again, over the box.
void repaint_buttons(PWS *pws) {
  for (int slot = 0; slot < button_slots; ++slot)
    if (const button_rec *b = pws->buttons[slot]; b && !(b->flags & btn_list))
      display_button(static_cast<uint16_t>(button_id_base + slot), b->style);
}

// The key of the work space's button under (x, y) of its window; 0 for none.
uint16_t button_at(PWS *pws, int32_t x, int32_t y) {
  for (const button_rec *b : pws->buttons)
    if (b && !(b->flags & btn_list) && x >= b->cell.x && x < b->cell.x + b->cell.width &&
        y >= b->cell.y && y < b->cell.y + b->cell.height)
      return b->code;
  return 0;
}

bool going_on() {
  return host_window_running() && globals_block()->run_state.load() == gb_running &&
         !host_close_requested();
}

}  // namespace

extern "C" int32_t host_dialog_backend(msg_request *r) {
  // Boxes that stay up while work goes on have nothing to wait for: they are logged only.
  if (!is_question(r->kind) && (!show_messages.load() || r->kind == msg_kind_status ||
                                r->kind == msg_kind_box || r->kind == msg_kind_version))
    return 0;
  PWS *pws = trace_current_pws();
  if (!pws || !host_window_of(pws) || !pws->hdc_window) return msg_backend_declined;
  host_dialog d = host_dialog_for(*r);
  dialog_box box(pws, *r, d);
  // The asking program's buttons for the question (its painter of extra controls): put up with
  // the box, which makes room for them, and taken down after it; a click on one answers with
  // its key.
  void (*const buttons)() = pws->msg_callback;
  gfx_rect room{};
  if (buttons) {
    buttons();
    if (buttons_box(pws, &room)) box.make_room(room);
  }
  if (!box.put_up()) {
    if (buttons) buttons();
    return is_question(r->kind) ? msg_backend_declined : 0;
  }
  if (buttons) repaint_buttons(pws);
  const box_shown shown(pws, box.place());
  host_present_windows();
  bool marked = false;  // a key that sets an interrupt mark was taken by the box
  while (!d.done) {
    if (!going_on()) {
      d.result = 0;
      d.typed.clear();
      break;
    }
    if (inp_queue_count(pws) == 0) {
      win_sleep(poll_ms);
      continue;
    }
    uint16_t code = inp_queue_head(pws);
    inp_queue_drop_head(pws);
    if (buttons && code == ui_mouse_left_up) code = button_at(pws, pws->mouse_x, pws->mouse_y);
    if (code == ui_key_escape || (code >= 312 && code <= 314) || code == kw_key_f9) marked = true;
    // A key changes the field by one character at most, so its length says whether it changed.
    const size_t before = d.typed.size();
    host_dialog_key(&d, code);
    if (!d.done && d.typed.size() != before) {
      box.draw();
      host_present_windows();
    }
  }
  // The box gives back what was under it, the buttons among it; then the buttons go, giving
  // back what was under them.
  box.take_down();
  if (buttons) buttons();
  host_present_windows();
  // The box's Esc is no break of the screen's work.
  if (marked) reset_ctrlc();
  if (typed_kind(r->kind) && d.done && d.result && r->answer) {
    const size_t n = std::min(d.typed.size(), static_cast<size_t>(std::max(0, r->max)));
    std::memcpy(r->answer, d.typed.data(), n);
    r->answer[n] = 0;
  }
  // The typed text of a hidden input leaves no copy behind.
  std::fill(d.typed.begin(), d.typed.end(), '\0');
  return d.result;
}

extern "C" int32_t host_dialog_box_on(PWS *pws, gfx_rect *place) {
  std::lock_guard<std::mutex> g(boxes_lock);
  const auto it = boxes_up.find(pws);
  if (it == boxes_up.end()) return 0;
  if (place) *place = it->second;
  return 1;
}

extern "C" void host_dialog_show_messages(int32_t on) {
  show_messages.store(on != 0);
}
