// Card payments in a seed installation: the seed sales invoice shown in the work space, as the
// card exports work on it (its block, its screen's prompts, its handlers run by name).
#include "card_payments.h"
#include "common/seedinv.h"
#include "rt/field.h"
#include "si_block.h"

bool seed_card_invoice(PWS *pws, card_invoice *out) {
  seedinv_block *b = seedinv_of(pws);
  if (!b || !out) return false;
  const uint16_t *p = b->pmt_cache;
  // Without a total and an invoice number there is nothing a card could pay.
  if (!p[seedinv_GT] || !p[seedinv_SI]) return false;

  card_invoice c{};
  c.pws = pws;
  c.seed = true;
  c.library = "_seedinv";
  c.GT = p[seedinv_GT];
  c.SI = p[seedinv_SI];
  c.TR = p[seedinv_TR];
  c.DS = p[seedinv_DE];  // the seed screen's description column
  c.UP = p[seedinv_UP];
  c.AM = p[seedinv_AM];
  c.TX = p[seedinv_TA];  // and its taxable column
  c.AC = p[seedinv_AC];
  c.TEN = p[seedinv_TEN];
  c.AN = p[seedinv_AN];
  c.CTR = p[seedinv_CTR];
  c.BY = p[seedinv_BY];
  c.BN = p[seedinv_BN];
  c.CCT = p[seedinv_CCT];
  c.CCN = p[seedinv_CCN];
  c.AD = p[seedinv_AD];
  c.ZC = p[seedinv_ZC];
  c.CB = p[seedinv_CB];
  c.EX = p[seedinv_EX];
  c.CN = p[seedinv_CN];
  c.TT = 0;  // the seed invoice has no point-of-sale amount selection
  c.doc_flags = b->inv_rec ? static_cast<uint16_t>(fld_dint(b->inv_rec, seedinv_item_flags, 2)) : 0;
  c.up_decimals = b->up_mode == 4 ? 4 : 2;
  c.sale_terms = c.TR;
  if (si_current_profile().features & si_feature_box_cards) {
    // The box build marks the seed invoice's filing in its block, asks a void's filing with a
    // save request, and puts a sale's terms where the seed invoice's handlers show them.
    c.card_file_mode = &b->card_file_mode;
    c.save_request = &b->save_request;
    if (p[seedinv_TE]) c.sale_terms = p[seedinv_TE];
  } else {
    c.card_file_mode = nullptr;  // the seed program files and deletes unchanged
  }
  // A sale that completes a pre-authorisation is forced on the seed invoice under this mark.
  c.force_mark = &b->card_force;
  c.pos_mode = false;
  *out = c;
  return true;
}
