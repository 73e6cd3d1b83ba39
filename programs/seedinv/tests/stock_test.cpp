// The stock side of a filed seed invoice on a seed installation: the reversal of a filed
// invoice under each flag word that keeps stock or order links, the line posting and reversal
// with their opposite signs, the paying document given the amount back, and the customer's
// allocation by the document's date and the allocation's unit.
#include "stock_fixture.h"

namespace {

// All five flag words run against one installation and one allocation, so stock and taken amount
// are compared before and after each reversal instead of with fixed totals. The first case brings
// the allocation down to 0, and the later ones show that it stays there.
TEST_F(SeedStock, ReversalKeepsWhatTheFlagWordSays) {
  struct Case {
    const char *what;
    uint16_t flags;
    // stock_back stands for two effects expected together, the lot's stock and the customer's
    // taken amount; links says whether the order link callback runs.
    bool stock_back, links;
  };
  // The fixture's work date of 28 December 2026 gives a fiscal year from 1 January to 31 December
  // 2026, so an invoice of 1 June counts against the allocation. A date outside that year would
  // leave the taken amount unmoved even for the plain invoice.
  const uint16_t in_year = str_date_from_ymd(2026, 6, 1);
  // Taken amounts are kept as text scaled by 10000: "200000" is 20 pounds, exactly what the filed
  // invoice ships.
  const int64_t acct = allocate("L", "200000");
  int k = 0;
  for (const Case &c : {Case{"a plain invoice: all of it", 0, true, true},
                        Case{"0x400: the entry only", 0x400, false, false},
                        Case{"0x800: no line stock, the order links", 0x800, false, true},
                        Case{"0x80: neither", 0x80, false, false},
                        Case{"a voided entry: no line stock", 0x1, false, true}}) {
    SCOPED_TRACE(c.what);
    const std::string number = "R" + std::to_string(++k);
    const int64_t inv = filed(number.c_str(), c.flags, in_year);
    ASSERT_NE(inv, 0);
    const int64_t before = stock();
    const double taken_before = taken(acct);
    // The counter is shared by the tests of this file and grows with each link call; without the
    // reset the third case would read 2 instead of 1.
    links_run = 0;
    // The journal reference starts at 0, so the reversal has to take the entry from field 1 of the
    // invoice record.
    int64_t journal = 0, voiding = 0, amount = 0;
    memory_module *r = read(inv);
    ASSERT_NE(r, nullptr);
    const int64_t entry = fld_dint(r, 1, 1);
    as_handler([&](seedinv_block *b) {
      seed_put_link(b, seedinv_NA, install_.customer);
      amount = seed_reverse(w_, db_, &journal, r, 'V', nullptr, inv, &voiding);
    });
    // The record stays the caller's through the reversal, so it is freed here, once the handler
    // has let go of the screen.
    sb_free_module(r);
    EXPECT_EQ(journal, entry) << "the entry of field 1";
    EXPECT_EQ(amount, 53500) << "the receivable's journal line";
    if (c.flags & 0x1) {
      EXPECT_EQ(voiding, 0) << "a voided entry is not voided again";
    } else {
      EXPECT_NE(voiding, 0) << "the entry is voided";
    }
    // Stock is scaled by 10000 like the taken amount: 20 pounds shipped come back as 200000.
    EXPECT_EQ(stock() - before, c.stock_back ? 200000 : 0);
    EXPECT_DOUBLE_EQ(taken(acct), taken_before - (c.stock_back ? 20 : 0));
    EXPECT_EQ(links_run, c.links ? 1 : 0);
    if (c.links) {
      // Direction and operation keep the values of the last link call, so they mean something only
      // in a case where the callback ran.
      EXPECT_EQ(links_direction, 1);
      EXPECT_EQ(links_operation, 'V');
    }
  }
}

// The journal reference goes in and comes out: an edit leaves it as it was, a delete sets it to 0.
// The edit has to come first, because the delete removes the entry that both reversals refer to.
TEST_F(SeedStock, DeleteAndEditOfTheEntry) {
  const int64_t inv = filed("D1", 0, 0);
  memory_module *r = read(inv);
  ASSERT_NE(r, nullptr);
  const int64_t entry = fld_dint(r, 1, 1);
  int64_t journal = entry, voiding = 0;
  as_handler(
      [&](seedinv_block *) { seed_reverse(w_, db_, &journal, r, 'E', nullptr, inv, &voiding); });
  EXPECT_EQ(journal, entry) << "an edit keeps the entry";
  EXPECT_EQ(voiding, 0);
  as_handler(
      [&](seedinv_block *) { seed_reverse(w_, db_, &journal, r, 'D', nullptr, inv, &voiding); });
  sb_free_module(r);
  EXPECT_EQ(journal, 0) << "a deleted entry's reference is emptied";
  // Reading the deleted entry by its old address must give null; the reference alone becoming 0
  // would not prove that the record is gone.
  memory_module *gone = rcred(db_, low_word(entry), high_word(entry));
  EXPECT_EQ(gone, nullptr) << "the entry is deleted";
  if (gone) sb_free_module(gone);
}

// Two filed invoices are linked both ways: the payer lists the settled invoice in field 7, and the
// invoice names the payer in its own field 7. Reversing the invoice must then undo its share in
// the payer's record.
TEST_F(SeedStock, ThePayingDocumentOwesTheAmountAgain) {
  const int64_t inv = filed("P1", seed_flag_settled, 0);
  const int64_t payer = filed("P2", seed_flag_paid, 0);
  memory_module *p = rcredl(db_, low_word(payer), high_word(payer));
  ASSERT_NE(p, nullptr);
  // The 777 is a second, unrelated entry placed ahead of the invoice. It shows that just the
  // matching element is taken out and that the rest of the list survives.
  fld_put_dint(p, 7, 1, 777, 0);
  fld_put_dint(p, 7, 2, low_word(inv), high_word(inv));
  // Starting from 1000 instead of 0 tells adding from overwriting: 1000 + 53500 = 54500 is
  // expected afterwards.
  fld_put_dint(p, -12, 8, 1000, 0);
  ASSERT_NE(rcwrtd(db_, p), 0);
  memory_module *r = read(inv);
  ASSERT_NE(r, nullptr);
  // The link back to the payer is put into the copy in memory and not written, which is enough
  // because the reversal is handed this copy.
  fld_put_dint(r, 7, 1, low_word(payer), high_word(payer));
  int64_t journal = 0, voiding = 0;
  as_handler(
      [&](seedinv_block *) { seed_reverse(w_, db_, &journal, r, 'E', nullptr, inv, &voiding); });
  sb_free_module(r);
  // The payer is read again from the database, since the reversal changes the stored record and
  // the earlier pointer was given up with the write.
  p = read(payer);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fld_dint_count(p, 7), 1);
  EXPECT_EQ(fld_dint(p, 7, 1), 777);
  EXPECT_EQ(fld_dint(p, -12, 8), 1000 + 53500);
  EXPECT_EQ(fld_dint(p, -14, 2) & seed_flag_paid, 0) << "no longer paid";
  sb_free_module(p);
}

// The same 20 pounds go out and come back. Posting lowers the stock by 200000 and raises the taken
// amount from 100 to 120; the reversal must land on both starting values exactly.
TEST_F(SeedStock, PostingAndReversalOfALineUseOppositeSigns) {
  const int64_t acct = allocate("L", "1000000");  // 100 pounds taken
  const int64_t inv = filed("S1", 0, str_date_from_ymd(2026, 3, 3));
  memory_module *r = read(inv);
  ASSERT_NE(r, nullptr);
  const int64_t before = stock();
  as_handler([&](seedinv_block *b) {
    seed_put_link(b, seedinv_NA, install_.customer);
    seed_put(b, seedinv_UM, "L", 1);
    seed_put(b, seedinv_UC, "4000", 1);
    seed_line_posting(w_, db_, nullptr, corn_.item, corn_.lot, 1, r, inv, 20.0);
  });
  EXPECT_EQ(stock(), before - 200000) << "posting takes the stock";
  EXPECT_DOUBLE_EQ(taken(acct), 120.0) << "and adds to the allocation";
  // The lot entry left by the posting is still current in this second handler call, with the
  // quantity negative because stock was taken. A failed ASSERT in the lambda leaves just the
  // lambda, so the test itself would go on.
  as_handler([&](seedinv_block *) {
    seed_lot_entry *e = seed_current_lot(w_);
    ASSERT_NE(e, nullptr);
    EXPECT_DOUBLE_EQ(e->line_quantity, -20.0);
    EXPECT_DOUBLE_EQ(e->line_unit_value, 0.4);
    // No quantity is passed here, unlike in the posting; the line number and the filed record are
    // what the reversal has to go by.
    seed_line_reversal(w_, db_, r, corn_.item, corn_.lot, 1, nullptr, inv);
  });
  sb_free_module(r);
  EXPECT_EQ(stock(), before) << "the reversal gives it back";
  EXPECT_DOUBLE_EQ(taken(acct), 100.0);
}

// Each case sets the allocation back to 50000, which is 5 pounds or kilograms taken, so the cases
// do not depend on each other. A document that counts adds its quantity in the allocation's unit:
// 5 + 10 = 15.
TEST_F(SeedStock, AllocationsFollowTheFiscalYearAndTheirUnit) {
  struct Case {
    const char *what;
    const char *kept_unit;
    const char *line_unit;
    uint16_t date;
    double quantity, expected;
  };
  // The two dates are neighbours on either side of the year's start, so an error of one day in the
  // range check would show.
  const uint16_t in_year = str_date_from_ymd(2026, 1, 1),
                 last_year = str_date_from_ymd(2025, 12, 31);
  for (const Case &c : {Case{"pounds in the year", "L", "L", in_year, 10, 15},
                        Case{"an allocation without unit counts pounds", "", "L", in_year, 10, 15},
                        Case{"a document of last year", "L", "L", last_year, 10, 5},
                        Case{"kilograms for a line in pounds", "K", "L", in_year, 22.0462262, 15},
                        Case{"nothing moved", "L", "L", in_year, 0, 5}}) {
    SCOPED_TRACE(c.what);
    const int64_t acct = allocate(c.kept_unit, "50000");
    const int64_t inv = filed("A", 0, c.date);
    memory_module *r = read(inv);
    ASSERT_NE(r, nullptr);
    as_handler([&](seedinv_block *) {
      // The quantity comes in the line's unit and must be converted to the allocation's:
      // 22.0462262 pounds are 10 kilograms, so 5 becomes 15.
      CustAllocation(low_word(corn_.item), high_word(corn_.item), low_word(install_.customer),
                     high_word(install_.customer), c.quantity, nullptr, low_word(inv),
                     high_word(inv), c.line_unit);
    });
    sb_free_module(r);
    // A tolerance is needed because the amount is stored in steps of 0.0001 and the kilogram case
    // goes through a conversion.
    EXPECT_NEAR(taken(acct), c.expected, 1e-4);
  }
  // Counted from 31 December 2026, day 365, going back 360 days reaches 5 January, and the first
  // of that month is the expected start.
  uint16_t start = 0, end = 0;
  seed_fiscal_year(&start, &end);
  EXPECT_EQ(end, str_date_from_ymd(2026, 12, 31));
  EXPECT_EQ(start, str_date_from_ymd(2026, 1, 1)) << "360 days back, the first of that month";
}

// An invoice quantity is drawn from the order lines in turn, each giving at most what it has left.
// What no line can cover is returned as the rest and reported: 40 against 30 and 5 leaves 5.
TEST_F(SeedOrders, InvoiceLinesDrawOffTheirOrderLines) {
  struct Case {
    const char *what;
    std::initializer_list<order_line> lines;
    double quantity;
    // The hint is an order line number counted from 1; 0 gives no preference.
    int16_t hint;
    const char *left1, *left2;
    double rest;
    bool over;
  };
  for (const Case &c :
       {Case{"part of a line", {{true, "30", ""}, {true, "30", ""}}, 20, 0, "10", "30", 0, false},
        Case{"over two lines", {{true, "30", ""}, {true, "30", ""}}, 40, 0, "0", "20", 0, false},
        Case{"more than ordered", {{true, "30", ""}, {true, "5", ""}}, 40, 0, "0", "0", 5, true},
        Case{"a closed line is never drawn",
             {{true, "30", "C"}, {true, "10", ""}},
             20,
             0,
             "30",
             "0",
             10,
             true},
        Case{"the hint line first",
             {{true, "30", ""}, {true, "30", ""}},
             20,
             2,
             "30",
             "10",
             0,
             false},
        Case{"an order line without lot",
             {{false, "30", ""}, {true, "30", ""}},
             20,
             0,
             "10",
             "30",
             0,
             false}}) {
    SCOPED_TRACE(c.what);
    const int64_t o = order(c.lines);
    msg_log_clear();
    // No case expects -1, so a handler that stopped before the match is noticed.
    double rest = -1;
    as_handler([&](seedinv_block *) {
      memory_module *r = rcredl(db_, low_word(o), high_word(o));
      ASSERT_NE(r, nullptr);
      rest = seed_order_match(db_, r, line(c.quantity, c.hint), false);
      // The match changes the record in memory; it has to be written before left() reads the order
      // from the database.
      rcwrtd(db_, r);
    });
    EXPECT_DOUBLE_EQ(rest, c.rest);
    EXPECT_EQ(left(o, 1), c.left1);
    EXPECT_EQ(left(o, 2), c.left2);
    // The log is read up to its first empty text. Exactly one message is expected for an overdrawn
    // order, however many lines were drawn on.
    int said = 0;
    for (int i = 0; msg_log_text(i)[0]; ++i)
      if (std::strstr(msg_log_text(i), "Quantity of CORN.L1 on invoice greater than order")) ++said;
    EXPECT_EQ(said, c.over ? 1 : 0);
  }
}

// The order is set up by hand as a filing would leave it, then the invoice is voided with the real
// order links in place. Quantity, invoice list, status and the lot's list of open orders must all
// go back.
TEST_F(SeedOrders, ReversalGivesTheQuantityBackAndReopensTheOrder) {
  const int64_t o = order({{true, "30", ""}}, "3,1");
  const int64_t inv = filed("O1", 0, 0);
  // Filed from the order: 20 drawn, the invoice listed on the order.
  memory_module *r = rcredl(db_, low_word(o), high_word(o));
  ASSERT_NE(r, nullptr);
  // Of 30 ordered, 10 are left after the 20 shipped; the reversal has to make it 10 + 20 = 30.
  fld_put(r, 9, 1, "10");
  fld_put_dint(r, 13, 1, low_word(inv), high_word(inv));
  ASSERT_NE(rcwrtd(db_, r), 0);
  memory_module *iv = read(inv);
  ASSERT_NE(iv, nullptr);
  fld_put_dint(iv, 3, 1, low_word(o), high_word(o));
  // This takes out the fixture's counting callback, which would leave the order untouched.
  seed_set_order_links(nullptr);
  int64_t journal = 0, voiding = 0;
  as_handler(
      [&](seedinv_block *) { seed_reverse(w_, db_, &journal, iv, 'V', nullptr, inv, &voiding); });
  sb_free_module(iv);
  EXPECT_EQ(left(o, 1), "30") << "the shipped 20 given back";
  r = read(o);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(fld_dint_count(r, 13), 0) << "the invoice is off the order's list";
  EXPECT_STREQ(std::string(fld_text(r, 83, 1)).substr(0, 1).c_str(), "3") << "\"1\" removed";
  EXPECT_EQ(std::string(fld_text(r, 83, 1)).find('1'), std::string::npos);
  sb_free_module(r);
  memory_module *lot = read(corn_.lot);
  ASSERT_NE(lot, nullptr);
  EXPECT_EQ(fld_dint(lot, 4, 1), o) << "the lot lists the open order";
  sb_free_module(lot);
}

// Draw, give back and draw again work on one locked record that is written once at the end. The
// lines go from 30 and 30 to 0 and 20, back to 30 and 30, and again to 0 and 20.
TEST_F(SeedOrders, RefilingAnUnchangedInvoiceLeavesTheOrderAsItWas) {
  const int64_t o = order({{true, "30", ""}, {true, "30", ""}});
  as_handler([&](seedinv_block *) {
    memory_module *r = rcredl(db_, low_word(o), high_word(o));
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(seed_order_match(db_, r, line(40), false), 0);
    EXPECT_DOUBLE_EQ(seed_order_match(db_, r, line(40), true), 0) << "given back";
    EXPECT_DOUBLE_EQ(seed_order_match(db_, r, line(40), false), 0) << "drawn again";
    rcwrtd(db_, r);
  });
  EXPECT_EQ(left(o, 1), "0");
  EXPECT_EQ(left(o, 2), "20");
}

}  // namespace

namespace {

TEST_F(SeedStock, TheTagPageShowsALinesTagsAndStoresTheNextCounterValue) {
  ASSERT_EQ(smod_store_number(db_, "so", "pt", 0, globals_block()->station_id, "20000"), 0);
  // Reading the next number does not use it up: "B42" is read below and the next page opened still
  // starts with it.
  const auto counter = [&] {
    char out[100] = "";
    smod_next_number(db_, "so", "pt", 0, globals_block()->station_id, out, sizeof out - 1);
    return std::string(out);
  };
  as_handler([&](seedinv_block *b) {
    ASSERT_NE(b->pmt_cache[seedinv_P1], 0);
    // A line with tags: shown as they are, no number taken.
    seed_put(b, seedinv_PT, "A17, B26", 2);
    // The current line picks the invoice line whose tags the page opens; on the page itself the
    // same field counts tag rows.
    w_->cur_line = 2;
    GetPalletTags();
    EXPECT_EQ(seed_text(b, seedinv_P1, 1), "A17");
    EXPECT_EQ(seed_text(b, seedinv_P1, 2), "B26");
    EXPECT_EQ(seed_text(b, seedinv_P2, 3), "3.");
    EXPECT_EQ(w_->cur_line.load(), 2);
    EXPECT_EQ(counter(), "20000") << "no number taken";
    // Entering an empty third line numbers on from the second; leaving joins them into "PT".
    w_->cur_line = 3;
    w_->input_buf[0] = 0;
    w_->pmt_ctl.exit_code = 1;
    PutPalletTags();
    EXPECT_EQ(seed_text(b, seedinv_P1, 3), "B34");
    w_->pmt_ctl.exit_code = 0;
    PutPalletTags();
    EXPECT_EQ(seed_text(b, seedinv_PT, 2), "A17,B26,B34");
    EXPECT_EQ(w_->cur_prompt.load(), b->pmt_cache[seedinv_PT]);
    EXPECT_EQ(w_->cur_line.load(), 2);
  });
  EXPECT_EQ(counter(), "B42") << "the tag after the last one";
  as_handler([&](seedinv_block *b) {
    // A line without tags takes its first from the counter.
    w_->cur_line = 1;
    GetPalletTags();
    EXPECT_EQ(seed_text(b, seedinv_P1, 1), "B42");
    EXPECT_EQ(seed_text(b, seedinv_P1, 2), "") << "a line without pallets: one tag";
    // A line of 3 pallets (24 pounds, 8 a pallet) gets 3 tags.
    seed_put_link(b, seedinv_IN, corn_.item, 3);
    // The lot link sits in the field right after the item prompt, and a null record addresses the
    // screen's own fields.
    fld_put_dint(nullptr, static_cast<int16_t>(b->pmt_cache[seedinv_IN] + 1), 3,
                 low_word(corn_.lot), high_word(corn_.lot));
    seed_put(b, seedinv_QS, "24", 3);
    seed_put(b, seedinv_UM, "L", 3);
    // The package text gives 8 to a pallet, so 24 pounds make 24 / 8 = 3 tags.
    seed_put(b, seedinv_PK, "1LB;EP8", 3);
    w_->cur_line = 3;
    GetPalletTags();
    EXPECT_EQ(seed_text(b, seedinv_P1, 1), "B42");
    EXPECT_EQ(seed_text(b, seedinv_P1, 2), "B59");
    EXPECT_EQ(seed_text(b, seedinv_P1, 4), "");
    EXPECT_EQ(w_->cur_line.load(), 3) << "on the last tag";
    EXPECT_EQ(w_->cur_prompt.load(), b->pmt_cache[seedinv_P1]);
  });
}

// The tag page left without having been opened for a line (clicked into, or left a second
// time) writes no line's tags and stores no counter value.
TEST_F(SeedStock, ATagPageNotOpenedForALineTouchesNoTags) {
  ASSERT_EQ(smod_store_number(db_, "so", "pt", 0, globals_block()->station_id, "20000"), 0);
  as_handler([&](seedinv_block *b) {
    seed_put(b, seedinv_PT, "A17,B26", 1);
    seed_put(b, seedinv_P1, "C99", 1);
    b->pallet_line = 0;
    w_->cur_line = 1;
    w_->pmt_ctl.exit_code = 4;
    PutPalletTags();
    EXPECT_EQ(seed_text(b, seedinv_PT, 1), "A17,B26");
    EXPECT_EQ(w_->cur_prompt.load(), b->pmt_cache[seedinv_PT]);
    // Opened for line 1 and left: joined once; the second leaving changes nothing.
    GetPalletTags();
    seed_put(b, seedinv_P1, "A17", 2);
    w_->pmt_ctl.exit_code = 4;
    PutPalletTags();
    EXPECT_EQ(seed_text(b, seedinv_PT, 1), "A17,A17");
    // With both rows emptied, a second joining would wipe the line's tags; their survival shows
    // that the first leaving closed the page.
    seed_put(b, seedinv_P1, "", 1);
    seed_put(b, seedinv_P1, "", 2);
    w_->pmt_ctl.exit_code = 4;
    PutPalletTags();
    EXPECT_EQ(seed_text(b, seedinv_PT, 1), "A17,A17");
  });
  char out[100] = "";
  smod_next_number(db_, "so", "pt", 0, globals_block()->station_id, out, sizeof out - 1);
  EXPECT_STRNE(out, "20000") << "the one leaving of an opened page stored the next tag";
  EXPECT_STRNE(out, "C99");
}

}  // namespace

namespace {

// Two invoice lines draw on two orders, each with 10 ordered and 5 shipped. Without a status the
// ordered 10 come off, 30 to 20; with status 3 the shipped 5 do, 30 to 25.
TEST_F(SeedOrders, AFilingDrawsItsOrdersAndFillsOrReopensThem) {
  struct Case {
    const char *what, *flags, *status;
    const char *left;  // order line 1 afterwards
    const char *status_after;
    bool listed;  // the invoice heads the order's list
    const char *answer;
    int asked;
  };
  for (const Case &c :
       {Case{"flags 7 leave the order alone", "7", "", "30", "", false, "N", 0},
        Case{"flags A too", "A", "", "30", "", false, "N", 0},
        Case{"the ordered quantity drawn, the order filled", "", "", "20", "1", true, "N", 0},
        Case{"status 3 draws the shipped quantity", "", "3", "25", "3", true, "N", 0},
        Case{"a filled order with lines left: kept filled on no", "", "3,1", "25", "3,1", true, "N",
             1},
        Case{"re-opened on yes", "", "3,1", "25", "3", true, "Y", 1}}) {
    SCOPED_TRACE(c.what);
    const int64_t o = order({{true, "30", ""}, {true, "30", ""}}, c.status);
    const int64_t o2 = order({{true, "30", ""}}, c.status);
    const int64_t inv = filed("F1", 0, 0);
    memory_module *iv = read(inv);
    ASSERT_NE(iv, nullptr);
    msg_log_clear();
    // One flag is handed in for the whole filing, so the answer given for the first order also
    // serves the second.
    bool asked = false;
    int32_t reopen = 0;
    as_handler(
        [&](seedinv_block *b) {
          const uint16_t in = b->pmt_cache[seedinv_IN];
          for (int16_t n = 1; n <= 2; ++n) {
            seed_put_link(b, seedinv_SO, n == 1 ? o : o2, n);
            seed_put_link(b, seedinv_IN, corn_.item, n);
            fld_put_dint(nullptr, static_cast<int16_t>(in + 1), n, low_word(corn_.lot),
                         high_word(corn_.lot));
            seed_put(b, seedinv_QO, "10", n);
            seed_put(b, seedinv_QS, "5", n);
            seed_put(b, seedinv_UM, "L", n);
            seed_put(b, seedinv_PK, "50LB BAG", n);
            seed_put(b, seedinv_DE, "Seed corn", n);
          }
          seed_put(b, seedinv_FL, c.flags);
          // The date is typed as month, day and year; it must arrive in the order as 28 December
          // 2026.
          seed_put(b, seedinv_DT, "12282026");
          seed_draw_orders(w_, db_, iv, nullptr, inv, &asked, &reopen);
        },
        c.answer);
    // This holds in every case, also where the flags keep the order itself unchanged.
    EXPECT_EQ(fld_dint(iv, 3, 1), o) << "the line's order into field 3";
    sb_free_module(iv);
    EXPECT_EQ(left(o, 1), c.left);
    memory_module *r = read(o);
    ASSERT_NE(r, nullptr);
    std::string st = fld_text(r, 83, 1);
    EXPECT_EQ(st.substr(0, st.find('\xFF')), c.status_after);
    EXPECT_EQ(fld_dint(r, 13, 1) == inv, c.listed);
    if (c.listed) {
      EXPECT_EQ(fld_dint(r, -4, 2), str_date_from_ymd(2026, 12, 28)) << "the first invoice date";
    }
    sb_free_module(r);
    int questions = 0;
    for (int i = 0; msg_log_text(i)[0]; ++i)
      if (msg_log_kind(i) == msg_kind_ask &&
          std::strstr(msg_log_text(i), "contain unshipped lines"))
        ++questions;
    EXPECT_EQ(questions, c.asked) << "asked once for both orders";
  }
}

}  // namespace
