// Constant tables of the PIN security module: reply rows and the privacy
// list's bits (the scripts are in sec3scr.cpp).
#include "sec0int.h"
#include "spvseci.h"

t_ce ga_sec_cnf_err_tab[SEC_NB_CNF_ERR] = {
    {0x2621, 0x2622},  // 0 change PIN1
    {0x2621, 0x2622},  // 1 change PIN2
    {APPI_SEC_PIN_UNBLOCK_CNF, APPI_SEC_PIN_UNBLOCK_ERR},  // 2 unblock PIN1
    {APPI_SEC_PIN_UNBLOCK_CNF, APPI_SEC_PIN_UNBLOCK_ERR},  // 3 unblock PIN2
    {APPI_SEC_PIN_VERIFY_CNF, APPI_SEC_PIN_VERIFY_ERR},    // 4 verify
    {0x2629, 0x262A},  // 5 enable
    {0x2631, 0x2632},  // 6 disable
    {APPI_SEC_PIN_STATUS_CNF, 0},  // 7 PIN2 status
    {APPI_SEC_PIN_STATUS_CNF, 0},  // 8 PUK2 status
};

const u8 ka_PrivacyBit[SEC_NB_PRIVACY_ITEMS] = {0x01, 0x20, 0x40, 0x80, 0x02, 0x08, 0x10};
