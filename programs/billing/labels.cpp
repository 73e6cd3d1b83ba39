// The prompt labels of the invoice screens, in the order of the prompt cache.
#include "si_block.h"

const char *const si_label_text[si_label_count] = {
    "#0",  "#1",  "#2", "#3", "#4", "#5", "#6", "#7",  "#8", "#9", "!",   "@D", "@T", "@",
    "#",   "#M",  "%",  "SI", "QO", "QS", "DS", "UP",  "OB", "PO", "TR",  "SV", "DT", "TN",
    "PD",  "TT",  "AM", "NM", "IN", "FL", "AC", "OO",  "PC", "TX", "OD",  "TC", "CC", "SO",
    "SM",  "ST",  "TO", "CA", "TA", "SD", "HC", "HI",  "GT", "CU", "XR",  "KT", "KP", "BV",
    "UC",  "CT",  "CR", "RE", "FO", "GP", "DD", "SF",  "S2", "XD", "FP",  "T1", "T2", "T3",
    "+-",  "TEN", "CH", "AN", "BY", "BN", "CS", "SU",  "CD", "DI", "UD",  "DP", "OP", "DN",
    "CCT", "CCN", "CN", "EX", "CV", "ZC", "AD", "CTR", "XC", "CB", "SID", "LP", "LD"};
