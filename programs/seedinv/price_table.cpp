// The price of a variety from a price table: the header names the varieties (one price column
// each) and the unit ("UM="), the coating lines give the base prices and the treatment lines
// after "TREATMENTS:" the surcharges.
#include <cstring>
#include <string>
#include <vector>

#include "common/rt/error.h"
#include "common/rt/field.h"
#include "common/rt/string.h"
#include "price.h"
#include "seedinv.h"

namespace {

namespace lot {
constexpr int16_t treatment = 31, coating = 40;
}
namespace item {
constexpr int16_t variety = 1;
}

// A field's text up to the end of its element, trimmed, at most max characters.
std::string trim(const char *t, size_t max) {
  std::string s;
  for (; t && *t && static_cast<unsigned char>(*t) != 0xFF; ++t) s += *t;
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  s = s.substr(a, s.find_last_not_of(' ') - a + 1);
  if (s.size() > max) s.resize(max);
  return s;
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(str_upper_char(static_cast<unsigned char>(c)));
  return s;
}

// The price of a line in the variety's column, or in its first price column when that is 0.
double column_price(const seed_price::row &r, size_t column) {
  double v = 0;
  seed_price::read_number(r.at(column), &v);
  if (v == 0) seed_price::read_number(r.at(1), &v);
  return v;
}

// The unit of the prices: the text after "UM=" in the header, else pounds.
std::string table_unit(const seed_price::row *header) {
  if (header) {
    for (const std::string &f : header->fields) {
      const size_t at = f.find("UM=");
      if (at == std::string::npos) continue;
      std::string u = f.substr(at + 3);
      if (u.size() > 9) u.resize(9);
      return u;
    }
  }
  return "L";
}

}  // namespace

void GetPriceFromTable(const char *table, memory_module *item, memory_module *lot,
                       double *price_out, char *unit_out, const char *, const void *, const char *,
                       int32_t, int32_t) {
  PWS *w = seed_preamble();
  if (!price_out) return;
  *price_out = 0;
  if (!w || !table || !*table || !item) return;
  std::vector<seed_price::row> rows;
  if (seed_price::read_table(static_cast<int16_t>(w->db_number), table, &rows) !=
      seed_price::load::ok)
    return;

  const seed_price::row *header = rows.empty() ? nullptr : &rows[0];
  if (unit_out) {
    const std::string u = table_unit(header);
    std::memcpy(unit_out, u.c_str(), u.size() + 1);
  }

  const std::string variety = trim(fld_text(item, item::variety, 0), 39);
  size_t column = 0;
  for (size_t k = 1; header && k < header->fields.size() && !variety.empty(); ++k) {
    if (header->fields[k] == variety) {
      column = k;
      break;
    }
  }
  if (!column) {
    const std::string text = "Variety " + variety + " not found in price table";
    msg_show(msg_plain, text.c_str());
    return;
  }

  std::string coating = lot ? upper(trim(fld_text(lot, lot::coating, 0), 99)) : "";
  if (coating.empty()) coating = "NONE";
  double price = 0;
  bool found = false;
  for (size_t k = 1; k < rows.size(); ++k) {
    const seed_price::row &r = rows[k];
    if (r.is("COATINGS:")) continue;
    if (r.is("TREATMENTS:")) break;
    if (r.at(0) == coating) {
      price = column_price(r, column);
      found = true;
      break;
    }
  }
  if (!found) {
    const std::string text = "Coating type " + coating + " not found in price table";
    msg_show(msg_plain, text.c_str());
    return;
  }

  const std::string treatment = lot ? upper(trim(fld_text(lot, lot::treatment, 0), 199)) : "";
  if (!treatment.empty()) {
    bool after = false;
    for (size_t t = 1; t < rows.size(); ++t) {
      const seed_price::row &r = rows[t];
      if (!after) {
        after = r.is("TREATMENTS:");
        continue;
      }
      if (r.at(0) == treatment) price += column_price(r, column);
    }
  }
  *price_out = price;
}
