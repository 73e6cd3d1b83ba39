// The seed sales invoice (`_seedinv`): its data block, its start, and the seed units library it
// holds (the conversion cores between weights, seed counts, packages and areas).
#pragma once
#include <cstdint>

#include "common/pws.h"
#include "common/seedinv.h"

struct memory_module;

// The seed invoice's data block of a work space (slot lib_slot::seedinv), from its private heap,
// zero-filled; laid out in common/seedinv.h, where other programs read it.
using seed_block = seedinv_block;

// The block of w, null when its ini has not run there.
seed_block *seed_block_of(PWS *w);

// The library's entry: keeps the global block and the module's instance handle. Always 1.
int32_t seed_library_entry(void *instance, uint32_t reason);
// The handler every screen of the program runs first; the units library runs it too, for the
// block alone, in any work space that has none.
void seed_ini();
// The preamble of the units library's exports: the calling thread's work space, with its seed
// invoice block made when it has none. Null when there is no work space.
PWS *seed_preamble();

// The seed lot table's file number in database db (0 when it has none).
uint16_t seed_lot_file(int16_t db);

// The conversion cores (exports `to_uomf` and `to_uom`), eleven arguments each: quantity, from
// code, to code, price, record address (low, high), record, seed count, from and to package
// texts, PLS value.
double to_uomf(double *quantity, const char *from, const char *to, double *price, uint32_t lo,
               uint32_t hi, memory_module *record, int64_t *seed_count, const char *from_package,
               const char *to_package, double *pls);
int64_t *to_uom(int64_t *quantity, const char *from, const char *to, int64_t *price, uint32_t lo,
                uint32_t hi, memory_module *record, int64_t *seed_count, const char *from_package,
                const char *to_package, int32_t pls);

// The conversion-failure flag and the message switch. Both belong to the calling thread: a
// conversion in one thread never clears another's failure, and silencing the message silences
// it for the calling thread only.
//
// The flag: 1 once a conversion of this thread failed for want of a seed count, until the next
// conversion with a quantity or a price clears it. seed_conv_take_error reads and clears it.
uint16_t seed_conv_take_error();
// The switch: 1 shows no seed-count message. Returns the value it had.
uint16_t seed_conv_set_quiet(uint16_t quiet);

// The message of a failed conversion: "Seedcount is required for conversion".
constexpr char seed_count_message[] = "Seedcount is required for conversion";

// The record a lot or item conversion names: the given module, else the one read at the address
// (released with the holder); a non-lot record whose field 22 names a substitute is replaced by
// it when `substitute` is asked for.
struct seed_record {
  seed_record(uint32_t lo, uint32_t hi, memory_module *given, bool substitute);
  ~seed_record();
  seed_record(const seed_record &) = delete;
  seed_record &operator=(const seed_record &) = delete;

  memory_module *rec = nullptr;  // null: none
  bool is_lot = false;
  bool substituted = false;  // the record is an item's substitute
  int16_t db = 0;

  // The record's unit of measure (lot field 156, item field 71), "" when it has none.
  const char *unit() const;
  // A text field of the record, of its parent lot, of a lot's item (each read once, kept).
  memory_module *parent();
  memory_module *lot_item();
  // Lets go of the record (and what it led to) read here; a caller's module is only forgotten.
  void drop();

 private:
  memory_module *owned_ = nullptr;
  memory_module *parent_ = nullptr;
  memory_module *item_ = nullptr;
  bool parent_tried_ = false, item_tried_ = false;
};

// Quantities in or out of a record's own unit, to and from pounds.
int64_t *to_lot_uom(int64_t *quantity, const char *unit, int64_t *price, uint32_t lo, uint32_t hi,
                    memory_module *record, const char *package);
double ToLotUOMf(double *quantity, const char *unit, double *price, uint32_t lo, uint32_t hi,
                 memory_module *record, const char *package);
int64_t *from_lot_uom(int64_t *quantity, const char *unit, int64_t *price, uint32_t lo, uint32_t hi,
                      memory_module *record, const char *package);
double FromLotUOMf(double *quantity, const char *unit, double *price, uint32_t lo, uint32_t hi,
                   memory_module *record, const char *package);
int64_t *to_pounds(int64_t *quantity, const char *unit, int64_t *price, uint32_t lo, uint32_t hi);
int64_t *from_pounds(int64_t *quantity, const char *unit, uint32_t lo, uint32_t hi);
double to_uom_kdl(double *quantity, const char *from, const char *to, double *price, uint32_t lo,
                  uint32_t hi, memory_module *record, int64_t *seed_count, const char *from_package,
                  const char *to_package, double *pls);

// Costs from and into a lot's cost unit (lot field 66): the first cost is per that unit, the
// second per the unit text given last; either may be null, a zero cost is not converted.
void FromLotCost(int64_t *first, int64_t *second, const char *target, uint32_t lo, uint32_t hi,
                 memory_module *record, const char *target_package, const char *second_unit);
void FromLotCostf(double *first, double *second, const char *target, uint32_t lo, uint32_t hi,
                  memory_module *record, const char *target_package, const char *second_unit);
void ToLotCost(int64_t *first, int64_t *second, const char *given, uint32_t lo, uint32_t hi,
               memory_module *record, const char *given_package, const char *second_unit);
void ToLotCostf(double *first, double *second, const char *given, uint32_t lo, uint32_t hi,
                memory_module *record, const char *given_package, const char *second_unit);

// A price quoted per a number of units ("100L") as a price per one unit of the target code
// (null: the record's unit).
void from_lot_price(int64_t *price, const char *target, uint32_t lo, uint32_t hi,
                    memory_module *record, const char *price_unit);
void FromLotPricef(double *price, const char *target, uint32_t lo, uint32_t hi,
                   memory_module *record, const char *price_unit);

// A quantity (and inversely a price) from packages of one text into packages of another.
void conv_uom(int64_t *quantity, const char *from_package, const char *to_package, int64_t *price,
              uint32_t lo, uint32_t hi, memory_module *record, int64_t *seed_count);
// The display text of unit number n ("Lb", "Kg", "Gm", "Oz", or the letter); out holds 3 bytes.
char *uomtoa(int32_t n, char *out);

// The seed-count message switch and the failure flag of the calling thread, as exported.
uint16_t ConvertErrorOff();
void ConvertErrorOn();
uint16_t GetConvertError();

// The weight handler of the seed invoice's quantity column: key 19 reads the scale.
int32_t GetWeight(const char *argument);
constexpr int32_t weight_key = 19;

// Package texts. ParseHowpak's outputs (each may be null) hold: the quantity 20 bytes, the unit
// word 10, the package part and the extras 100, the description 41.
void ParseHowpak(const char *text, char *quantity, char *unit_word, char *package, char *extras,
                 char *description);
void SeparateHowpak(const char *field, char *package, int32_t package_max, char *description,
                    int32_t description_max);
char *CombineHowpak(const char *package, const char *description, char *field, int32_t max);

// A line quantity in whole packages, cases, pallets and weights. The unit output holds 4 bytes.
void to_packages(const char *unit, const char *package, uint32_t lo, uint32_t hi,
                 memory_module *record, int64_t *quantity, int64_t *each, int64_t *per_case,
                 int64_t *cases, int64_t *package_weight, int64_t *total_weight, int64_t *pallets,
                 int64_t *ev_total, char *description, char *unit_out, int64_t *per_pallet,
                 const char *second_package, int32_t pls);
void to_packagesf(const char *unit, const char *package, uint32_t lo, uint32_t hi,
                  memory_module *record, double *quantity, double *each, double *per_case,
                  double *cases, double *package_weight, double *total_weight, double *pallets,
                  double *ev_total, char *description, char *unit_out, double *per_pallet,
                  const char *second_package, double pls);

// The module's export table (exports.cpp), for a test that registers it with handlers of its own.
struct sb_export;
const sb_export *seed_export_table(uint32_t *count);
