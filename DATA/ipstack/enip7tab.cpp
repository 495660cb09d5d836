// Socket notification codes and their application events.
#include "ipstack.h"

const u8 ar_enip_SockEvent[ENIP_NB_SOCK_NOTIFICATIONS] = {
    IPSTACK_EV_DATA,         // 0 data to read
    IPSTACK_EV_CONNECTED,    // 1
    IPSTACK_EV_SEND_CLOSED,  // 2
    IPSTACK_EV_RECV_CLOSED,  // 3
    IPSTACK_EV_WINDOW_OPEN,  // 4
    9,                       // 5 reserved
    IPSTACK_EV_ICMP_UNREACH, // 6
    0xFF,                    // 7
    0xFF,                    // 8
    IPSTACK_EV_SENT,         // 9
};
