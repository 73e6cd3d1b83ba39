// Markup syntax: finding the elements of a text (code groups, brace text, tabs), reading the
// items of a group into what the renderer applies, the numbers of items, hidden text, and the
// marking and merging of groups in a field's display text.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "input/markup.h"
#include "input_block.h"
#include "rt/access.h"
#include "rt/string.h"
#include "rt/sysbase.h"

namespace {

bool is_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}
bool is_letter(unsigned char c) {
  return c >= 'A' && c <= 'Z';
}
bool starts_number(unsigned char c) {
  return is_digit(c) || c == '.' || c == '-' || c == '+';
}
bool escaped(const char *text, int i) {
  return i > 0 && text[i - 1] == '\\';
}

// The offset behind the brace that closes the one opened at start (open = 2 for "{{", 1 for
// "{"); -1 when there is none. Braces are counted; an escaped "{" does not count.
int closing_of(const char *text, int n, int start, int open) {
  int depth = open;
  for (int k = start + open; k < n; ++k) {
    if (text[k] == '{' && !escaped(text, k)) {
      ++depth;
    } else if (text[k] == '}') {
      if (--depth == 0) {
        // A group closes with "}}"; a lone "}" bringing it to nothing leaves it unmatched.
        if (open == 2 && !(k - 1 >= start + 2 && text[k - 1] == '}')) return -1;
        return k + 1;
      }
    }
  }
  return -1;
}

int64_t clamp_int(int64_t v) {
  return std::clamp<int64_t>(v, INT_MIN / 4, INT_MAX / 4);
}

// A decimal text as an integer scaled by `places` decimals: "12.5" with 2 gives 1250. Digits
// past the places are dropped; anything else ends the number.
int64_t read_scaled(const char *v, int places) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(v ? v : "");
  while (*p == ' ') ++p;
  bool neg = false;
  if (*p == '+' || *p == '-') neg = *p++ == '-';
  int64_t whole = 0;
  for (; is_digit(*p); ++p) whole = std::min<int64_t>(whole * 10 + (*p - '0'), INT64_C(1) << 40);
  int64_t frac = 0;
  int got = 0;
  if (*p == '.') {
    for (++p; is_digit(*p); ++p)
      if (got < places) {
        frac = frac * 10 + (*p - '0');
        ++got;
      }
  }
  for (; got < places; ++got) frac *= 10;
  int64_t scale = 1;
  for (int i = 0; i < places; ++i) scale *= 10;
  int64_t v64 = whole * scale + frac;
  return neg ? -v64 : v64;
}

// One item of a group: [start, end) in the group's text, with the blanks before it.
struct item_span {
  int start;   // first character after the leading blanks
  int end;     // the separating comma or the group's end
  int blanks;  // blanks skipped before it
};

// The item that begins at pos; a comma inside parentheses does not separate.
item_span item_at(const char *g, int n, int pos) {
  item_span s = {pos, pos, 0};
  while (s.start < n && g[s.start] == ' ') {
    ++s.start;
    ++s.blanks;
  }
  int depth = 0;
  int k = s.start;
  for (; k < n; ++k) {
    if (g[k] == '(') ++depth;
    if (g[k] == ')' && depth > 0) --depth;
    if (g[k] == ',' && depth == 0) break;
  }
  s.end = k;
  return s;
}

// Copies [start, end) without trailing blanks into out (size bytes).
void copy_span(const char *g, int start, int end, char *out, int size) {
  while (end > start && g[end - 1] == ' ') --end;
  int len = std::min(end - start, size - 1);
  if (len < 0) len = 0;
  memcpy(out, g + start, static_cast<size_t>(len));
  out[len] = 0;
}

// Reading one group.
struct group_reader {
  const char *g;              // the group's text, upper-cased
  int n;                      // its length
  int pos = 0;                // where the next item begins
  const markup_units *units;  // number rules
  markup_group_items *out;    // what is read
  int in_colours;             // colour items are ignored
  int bare = 0;               // bare numbers met since the group's start or three blanks
  bool colour_off = false;    // a "COLOR" item was met
  int items = 0;              // items read

  // The value of an item whose code ends at k: blanks and "=" skipped.
  void value_of(int k, int end, char *buf, int size) const {
    while (k < end && (g[k] == ' ' || g[k] == '=')) ++k;
    copy_span(g, k, end, buf, size);
  }

  // The next item as a further value of a multi-value item ("HL=100,2"): taken when it is a
  // number or empty; otherwise it stays for the item loop.
  bool take_value(char *buf, int size) {
    if (pos > n) return false;
    item_span s = item_at(g, n, pos);
    bool numeric = s.start >= s.end || starts_number(static_cast<unsigned char>(g[s.start]));
    if (!numeric) return false;
    copy_span(g, s.start, s.end, buf, size);
    pos = s.end + 1;
    return true;
  }

  int num(const char *v, int axis, bool at_least_one) const {
    int r = markup_number(v, units, axis);
    if (at_least_one && !units->printer && r < 1) r = 1;
    return r;
  }

  void add_line(int kind, const char *first) {
    char v2[32] = "", v3[32] = "", v4[32] = "", v5[32] = "";
    markup_line line = {};
    line.kind = kind;
    if (kind == mk_line_box) {
      // BX w[,h[,th[,tv[,n]]]]: w 0 takes the width of the group's own line of text.
      bool have_h = take_value(v2, sizeof v2);
      bool have_th = have_h && take_value(v3, sizeof v3);
      bool have_tv = have_th && take_value(v4, sizeof v4);
      if (have_tv) take_value(v5, sizeof v5);  // read; it has no effect
      line.auto_width = read_scaled(first, 2) == 0;
      line.length = line.auto_width ? 0 : num(first, 0, true);
      line.height = num(have_h && v2[0] ? v2 : "1", 1, true);
      line.thick = num(have_th && v3[0] ? v3 : ".05", 1, true);
      line.thick_v = num(have_tv && v4[0] ? v4 : ".05", 0, true);
    } else {
      bool have_t = take_value(v2, sizeof v2);
      if (have_t) take_value(v3, sizeof v3);  // the third number is read and has no effect
      int along = kind == mk_line_h ? 0 : 1;
      line.length = num(first, along, true);
      line.thick = num(have_t && v2[0] ? v2 : ".05", 1 - along, true);
    }
    if (out->line_count < markup_max_lines) out->lines[out->line_count++] = line;
  }

  // The last line item of the group ("HL" or "VL") when one stands before this item.
  markup_line *last_hv_line() {
    for (int i = out->line_count - 1; i >= 0; --i)
      if (out->lines[i].kind != mk_line_box) return &out->lines[i];
    return nullptr;
  }

  void set_x(int req, const char *v) {
    out->xreq = req;
    out->x = num(v, 0, false);
  }

  // A link item: "DD=DO..." runs to the group's end or to three blanks, "DD=" takes a kind and
  // an address, "DDX=" a kind, an address and four values.
  void link(int value_at, bool extended) {
    int k = value_at;
    while (k < n && g[k] == ' ') ++k;
    if (!extended && n - k >= 2 && g[k] == 'D' && g[k + 1] == 'O') {
      const char *stop = nullptr;
      for (int j = k; j + 2 < n; ++j)
        if (g[j] == ' ' && g[j + 1] == ' ' && g[j + 2] == ' ') {
          stop = g + j;
          break;
        }
      int end = stop ? static_cast<int>(stop - g) : n;
      out->link = mk_link_do;
      out->link_id = 0;
      for (int j = k; j + 7 <= end; ++j)
        if (memcmp(g + j, "LINKID=", 7) == 0) {
          char id[24];
          copy_span(g, j + 7, std::min(end, j + 7 + 20), id, sizeof id);
          out->link_id = sb_text_to_int64(id);
          break;
        }
      pos = stop ? end : n + 1;
      return;
    }
    out->link = extended ? mk_link_ddx : mk_link_dd;
    char address[32] = "";
    item_span s = item_at(g, n, pos);
    if (pos <= n) {
      copy_span(g, s.start, s.end, address, sizeof address);
      pos = s.end + 1;
    }
    out->link_id = sb_text_to_int64(address);
    for (int more = extended ? 4 : 0; more > 0 && pos <= n; --more)
      pos = item_at(g, n, pos).end + 1;
  }

  void letter_item(const item_span &s) {
    int k = s.start;
    char code[3] = {g[k], 0, 0};
    ++k;
    if (k < s.end && is_letter(static_cast<unsigned char>(g[k]))) code[1] = g[k++];
    char v[markup_bitmap_name + 1];
    value_of(k, s.end, v, sizeof v);
    bool two = code[1] != 0;
    char c0 = code[0], c1 = code[1];
    if (!two) {
      switch (c0) {
        case 'X':
          set_x(mk_x_abs, v);
          return;
        case 'Y':
          out->yreq = 1;
          out->y = num(v, 1, false);
          return;
        case 'H':
          set_x(mk_x_rel, v);
          return;
        case 'V':
          out->yreq = 2;
          out->y = num(v, 1, false);
          return;
        case 'R':
          set_x(mk_x_right, v);
          return;
        case 'D':
          if (out->bitmap) {
            out->bitmap_d = static_cast<int>(clamp_int(read_scaled(v, 4)));
          } else {
            set_x(mk_x_decimal, v);
          }
          return;
        case 'L':
          out->width_limit = num(v, 0, false);
          return;
        case 'F':
          out->changes_font = 1;
          if (v[0]) {
            out->font_change = mk_set;
            out->font_named = 1;
            copy_span(v, 0, static_cast<int>(strlen(v)), out->font, sizeof out->font);
          } else {
            out->font_change = mk_reset;
          }
          return;
        case 'S':
          out->changes_font = 1;
          if (!v[0]) {
            out->size_change = mk_reset;
          } else if (v[0] == '+' || v[0] == '-') {
            out->size_change = v[0] == '+' ? mk_grow : mk_shrink;
            out->size = static_cast<int>(clamp_int(read_scaled(v + 1, 0)));
          } else {
            out->size_change = mk_set;
            out->size = static_cast<int>(clamp_int(read_scaled(v, 0)));
          }
          return;
        case 'A': {
          out->changes_font = 1;
          const char *letters = v;
          if (!v[0]) {
            out->attr_change = mk_reset;
            out->background = 2;
            return;
          }
          if (v[0] == '+' || v[0] == '-') {
            out->attr_change = v[0] == '+' ? mk_grow : mk_shrink;
            ++letters;
          } else {
            out->attr_change = mk_set;
          }
          out->attr_bits = acc_flags_to_bits(letters);
          if (strchr(letters, 'O')) {
            out->background = 1;
          } else if (strchr(letters, 'T')) {
            out->background = 2;
          }
          return;
        }
        case 'C':
          if (colour_off || in_colours) return;
          out->changes_font = 1;
          if (!v[0]) {
            out->colour_change = mk_reset;
          } else {
            out->colour_change = mk_set;
            out->colour[0] = '_';
            copy_span(v, v[0] == '_' ? 1 : 0, static_cast<int>(strlen(v)), out->colour + 1,
                      sizeof out->colour - 1);
          }
          return;
        case 'O':
          out->changes_font = 1;
          out->angle_set = 1;
          out->angle = static_cast<int>(clamp_int(read_scaled(v, 0)));
          return;
        case 'Z':
          out->reset = 1;
          return;
        case 'B':
          out->bitmap = 1;
          copy_span(v, 0, static_cast<int>(strlen(v)), out->bitmap_name, markup_bitmap_name + 1);
          return;
        case 'W':
          if (out->bitmap) {
            out->bitmap_w = static_cast<int>(clamp_int(read_scaled(v, 4)));
          } else {
            copy_span(v, 0, static_cast<int>(strlen(v)), out->w_text, sizeof out->w_text);
          }
          return;
        case 'T':
          if (out->bitmap) {
            // Options are put behind the name with a "/".
            char opts[markup_bitmap_opts + 1];
            copy_span(v, 0, static_cast<int>(strlen(v)), opts, sizeof opts);
            size_t len = strlen(out->bitmap_name);
            if (len + 1 + strlen(opts) < sizeof out->bitmap_name) {
              out->bitmap_name[len] = '/';
              strcpy(out->bitmap_name + len + 1, opts);
            }
            return;
          }
          if (markup_line *line = last_hv_line()) {
            int64_t t = read_scaled(v, 0);
            line->opacity = t >= 1 && t <= 255 ? static_cast<int>(t) : 0;
            return;
          }
          if (colour_off) return;
          set_x(mk_x_rel, v);
          return;
        default:
          return;  // "E", "G", "I", "J", "K", "N", "P", "Q", "U": no meaning
      }
    }
    // Two-letter codes.
    auto is = [&](const char *two) { return c0 == two[0] && c1 == two[1]; };
    // A "T" acting as "H" for lines: "TL" is "HL", "TT" is "HT".
    if (c0 == 'T' && (c1 == 'L' || c1 == 'T') && !out->bitmap && !last_hv_line()) {
      if (colour_off) return;
      c0 = 'H';
    }
    if (is("CN")) {
      set_x(mk_x_centre, v);
    } else if (is("HL") || is("VL") || is("HT") || is("VT") || is("BX") || is("BT")) {
      bool hot = c1 == 'T';
      if (hot && units->skip_hot) {
        pos = n + 1;  // the rest of the group is skipped
        return;
      }
      if (hot) out->hot_lines = 1;
      add_line(c0 == 'H' ? mk_line_h : c0 == 'V' ? mk_line_v : mk_line_box, v);
    } else if (is("MI") || is("SQ") || is("FI")) {
      out->changes_font = 1;
      out->fit = is("MI") ? mk_fit_mi : is("SQ") ? mk_fit_sq : mk_fit_fi;
      out->fit_w = num(v, 0, true);
      out->fit_h = 0;
      char h[32];
      if (out->fit != mk_fit_mi && take_value(h, sizeof h) && h[0]) out->fit_h = num(h, 1, true);
    } else if (is("WP") || is("DP")) {
      out->bitmap_pixels = 1;
      int px = static_cast<int>(clamp_int(read_scaled(v, 0)));
      if (c0 == 'W') {
        out->bitmap_w = px;
      } else {
        out->bitmap_d = px;
      }
    } else if (is("FW")) {
      out->bitmap_fill_w = 1;
    } else if (is("FD")) {
      out->bitmap_fill_d = 1;
    } else if (is("BC")) {
      barcode(v);
    }
    // Any other pair has no meaning.
  }

  void barcode(const char *v) {
    static const char *const names[] = {"UPC-A", "UPC-E",   "EAN-8",   "EAN-13",    "CODE39",
                                        "2OF5",  "POSTNET", "CODE128", "CODEPDF417"};
    out->symbology = mk_bc_none;
    for (int i = 0; i < 9; ++i) {
      size_t len = strlen(names[i]);
      if (strncmp(v, names[i], len) == 0) out->symbology = i;
    }
    out->barcode_font[0] = 0;
    if (const char *colon = strchr(v, ':'))
      copy_span(colon + 1, 0, static_cast<int>(strlen(colon + 1)), out->barcode_font,
                sizeof out->barcode_font);
  }

  void read() {
    while (pos <= n) {
      item_span s = item_at(g, n, pos);
      pos = s.end + 1;
      if (s.blanks >= 3) bare = 0;  // three blanks start the count of bare numbers again
      int len = s.end - s.start;
      while (len > 0 && g[s.start + len - 1] == ' ') --len;
      if (len <= 0) continue;  // an empty item does nothing
      ++items;
      const char *it = g + s.start;
      auto begins = [&](const char *w) {
        size_t wl = strlen(w);
        return static_cast<size_t>(len) >= wl && memcmp(it, w, wl) == 0;
      };
      if (begins("DDX=")) {
        link(s.start + 4, true);
      } else if (begins("DD=")) {
        link(s.start + 3, false);
      } else if (len == 3 && begins("HOT")) {
        out->link = mk_link_hot;
      } else if (begins("COLOR")) {
        colour_off = true;
      } else if (starts_number(static_cast<unsigned char>(it[0]))) {
        char v[32];
        copy_span(g, s.start, s.end, v, sizeof v);
        ++bare;
        if (bare == 1) {
          set_x(mk_x_abs, v);
          out->clears_abs_y = 1;
        } else if (bare == 2) {
          out->yreq = 1;
          out->y = num(v, 1, false);
        }
      } else if (it[0] == '_') {
        if (colour_off || in_colours) continue;
        out->changes_font = 1;
        out->colour_change = mk_set;
        copy_span(g, s.start, s.end, out->colour, sizeof out->colour);
      } else if (is_letter(static_cast<unsigned char>(it[0]))) {
        letter_item(s);
      }
      // Items that begin with any other character are ignored.
    }
  }
};

}  // namespace

extern "C" {

int markup_next_element(const char *text, int length, int from, markup_element *out) {
  markup_element none = {};
  if (!out) out = &none;
  int n = text ? (length < 0 ? static_cast<int>(strlen(text)) : length) : 0;
  int i = std::max(0, from);
  while (i < n) {
    char c = text[i];
    if (c == '\t') {
      int j = i;
      while (j < n && text[j] == '\t') ++j;
      *out = {markup_tab, i, j, j, j};
      return out->kind;
    }
    if (c == '{' && escaped(text, i)) {
      i += i + 1 < n && text[i + 1] == '{' ? 2 : 1;  // "\{{" is an ordinary pair too
      continue;
    }
    if (c == '{') {
      bool pair = i + 1 < n && text[i + 1] == '{';
      int e = closing_of(text, n, i, pair ? 2 : 1);
      if (e >= 0) {
        *out = pair ? markup_element{markup_group, i, i + 2, e - 2, e}
                    : markup_element{markup_brace, i, i + 1, e - 1, e};
        return out->kind;
      }
      // Unmatched: ordinary text, the search goes on behind it.
      i += pair ? 2 : 1;
      continue;
    }
    ++i;
  }
  *out = {markup_end, n, n, n, n};
  return markup_end;
}

int markup_number(const char *value, const markup_units *units, int axis) {
  markup_units screen = {};
  if (!units) units = &screen;
  if (!units->printer) {
    int64_t n = read_scaled(value, 0);
    int pct = axis ? units->y_pct : units->x_pct;
    if (pct == 0) pct = 100;
    // Rounded half away from zero, so that a negative move is as long as a positive one.
    int64_t scaled = (std::llabs(n) * pct + 50) / 100;
    return static_cast<int>(clamp_int(n < 0 ? -scaled : scaled));
  }
  int64_t hundredths = read_scaled(value, 2);
  int32_t factor = axis ? units->factor_y : units->factor_x;
  if (factor == 0) return static_cast<int>(clamp_int(hundredths / 100));
  return static_cast<int>(clamp_int(hundredths * factor / 10000));
}

int markup_parse_group(const char *content, int length, const markup_units *units, int in_colours,
                       markup_group_items *out) {
  if (!out) return 0;
  *out = {};
  out->symbology = mk_bc_none;
  markup_units screen = {};
  char g[markup_group_max + 1];
  int n = 0;
  if (content) {
    int limit = length < 0 ? INT_MAX : length;
    // Only the content up to its first "}" is read, and at most 299 characters of it.
    while (n < limit && n < markup_group_max && content[n] && content[n] != '}') {
      g[n] = static_cast<char>(str_upper_char(static_cast<unsigned char>(content[n])));
      ++n;
    }
  }
  g[n] = 0;
  group_reader r{g, n, 0, units ? units : &screen, out, in_colours};
  r.read();
  return r.items;
}

int markup_remove_hidden(char *text) {
  if (!text) return 0;
  int n = static_cast<int>(strlen(text));
  for (;;) {
    char *open = strstr(text, "[[");
    if (!open) break;
    char *close = strstr(open + 2, "]]");
    if (!close) break;
    char *after = close + 2;
    memmove(open, after, strlen(after) + 1);
    n -= static_cast<int>(after - open);
  }
  return n;
}

void markup_mark_field(char *text, uint8_t *attrs, int count, int merge) {
  if (!text) return;
  int n = static_cast<int>(strlen(text));
  auto mark = [&](int from, int to) {  // [from, to)
    if (!attrs) return;
    for (int k = std::max(0, from); k < to && k < count; ++k) attrs[k] |= inp_attr_markup;
  };
  // Items that draw at the next run's position: merging the next group into such a group
  // would give its numbers to them.
  static const char *const drawing[] = {"hl", "ht", "vl", "vt", "bx", "bt",
                                        "b=", "w=", "l=", "v-", "bc"};
  auto draws = [&](int from, int to) {
    for (int k = from; k + 1 < to; ++k) {
      for (const char *d : drawing)
        if (text[k] == d[0] && text[k + 1] == d[1]) return true;
      if (text[k] == 'l' && is_digit(static_cast<unsigned char>(text[k + 1]))) return true;
    }
    return false;
  };
  int i = 0;
  while (i < n) {
    if (text[i] != '{') {
      ++i;
      continue;
    }
    if (escaped(text, i)) {
      i += i + 1 < n && text[i + 1] == '{' ? 2 : 1;
      continue;
    }
    if (i + 1 < n && text[i + 1] == '{') {
      int start = i, j = i + 2, end = -1;
      while (j + 1 < n) {
        if (text[j] == '{' && text[j + 1] == '{') {
          start = j;  // a "{{" inside starts the group again
          j += 2;
        } else if (text[j] == '}' && text[j + 1] == '}') {
          bool next = j + 3 < n && text[j + 2] == '{' && text[j + 3] == '{';
          if (merge && next && (strncmp(text + j + 4, "dd", 2) == 0 || !draws(start + 2, j))) {
            memcpy(text + j, ",   ", 4);
            if (j + 4 < n && (is_digit(static_cast<unsigned char>(text[j + 4])) ||
                              text[j + 4] == '.' || text[j + 4] == '-'))
              text[j + 3] = 'x';
            j += 4;
            continue;
          }
          end = j + 2;
          break;
        } else {
          ++j;
        }
      }
      if (end < 0) {
        i += 2;  // no "}}": ordinary text
        continue;
      }
      mark(start, end);
      i = end;
      continue;
    }
    const char *close = strchr(text + i + 1, '}');
    if (!close) {
      ++i;
      continue;
    }
    int c = static_cast<int>(close - text);
    mark(i, i + 1);
    mark(c, c + 1);
    i = c + 1;
  }
}

}  // extern "C"
