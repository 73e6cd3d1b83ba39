// The handlers both builds of the invoice export, by ordinal: one list, so that the sales
// invoice and the box-packing build keep each handler at the same ordinal (screen records store
// the ordinals). X(ordinal, handler) for each; the box build adds its own after the last.
#pragma once

#define SI_SHARED_EXPORTS(X) \
  X(1, ini)                  \
  X(2, quit)                 \
  X(3, invoice)              \
  X(4, date)                 \
  X(5, savefile)             \
  X(6, show_cost)            \
  X(7, si_getup)             \
  X(8, si_putup)             \
  X(9, update_si_no)         \
  X(10, launch_ship)         \
  X(11, superedit_tj)        \
  X(12, next)                \
  X(13, previous)            \
  X(14, group)               \
  X(15, setkey)              \
  X(16, clear)               \
  X(17, view)                \
  X(18, si_mmd)              \
  X(19, credit_invoice)      \
  X(20, flag)                \
  X(21, purchase_invoice)    \
  X(22, did_it_change)       \
  X(23, delet)               \
  X(24, say_void)            \
  X(25, name)                \
  X(26, account)             \
  X(27, terms)               \
  X(28, inventory)           \
  X(29, quantity)            \
  X(30, order)               \
  X(31, calc_line_si)        \
  X(32, calc_screen_si)      \
  X(33, si_serial)           \
  X(34, serial_ini)          \
  X(35, serial_bar_code)     \
  X(36, serial_quit)         \
  X(37, serial_file)         \
  X(38, cost_price_cols)     \
  X(39, file)                \
  X(40, print)               \
  X(41, PalletTag)           \
  X(42, LineCode)            \
  X(43, by)                  \
  X(44, operation)           \
  X(45, clippership)         \
  X(46, OpenDrawer)          \
  X(47, credit_sale)         \
  X(48, credit_return)       \
  X(49, credit_void)         \
  X(50, credit_adjust)       \
  X(51, credit_authorize)    \
  X(52, debit_sale)          \
  X(53, cc_setup)            \
  X(57, weights)

// Only the box-packing build has these.
#define SI_BOX_EXPORTS(X) \
  X(54, box_list)         \
  X(55, si_qty_totals)    \
  X(56, stay_in_cols)

// One table entry of the list.
#define SI_EXPORT_ENTRY(ordinal, handler) {ordinal, #handler, sb_as_export(handler)},
