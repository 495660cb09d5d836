// The infrared link's place: OBEX over a TCP socket. One peer at a time;
// each received operation goes to the handler (IRMC's place), whose answer
// the session sends back.
#pragma once

#include <functional>
#include <string>

#include "obxsession.h"

struct ObxAnswer {
  u8 code;
  ObxHeaders headers;
};
using ObxHandler = std::function<ObxAnswer(const ObxIndication&)>;

// A listening socket on addr:port (SO_REUSEADDR); -1 on failure.
int ObxListen(const std::string& vp_Address, u16 vp_Port);
// Serves one peer until it closes the connection or breaks the framing.
// Returns the number of operations handed to the handler.
int ObxServeOne(int vp_ListenFd, const ObxHandler& vp_Handler);
