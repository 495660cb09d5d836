// The chip's wiring to the processor's SIM slot: the SIM supply drives the
// card's contacts, what the slot learns of the answer to reset comes back
// as chip sources, and the chip's interrupt output is the slot's card-event
// status bit.
#include "hostpmic.h"
#include "hostsim.h"

namespace {

void OnSupply(u8 vp_Supply) {
  if (vp_Supply == HOSTPMIC_SIM_OFF) {
    hostsim_Deactivate();
    return;
  }
  hostsim_Activate(vp_Supply == HOSTPMIC_SIM_3V ? hostsim::kClassB : hostsim::kClassC);
  hostpmic_Raise(HOSTPMIC_SRC_SIM_READY);
}

void OnInt(bool vp_Asserted) {
  if (vp_Asserted) hostsim_SetCardEvent();
}

}  // namespace

void hostpmic_ConnectSimSlot() {
  hostpmic_SetSimPresence(hostsim_Card() != nullptr);
  hostpmic_SetSimSupplyListener(OnSupply);
  hostpmic_SetIntListener(OnInt);
  hostsim_OnAnswerTiming([](u8 vp_What) {
    if (vp_What == HOSTSIM_EARLY_ANSWER) hostpmic_Raise(HOSTPMIC_SRC_SIM_EARLY);
    if (vp_What == HOSTSIM_MUTE) hostpmic_Raise(HOSTPMIC_SRC_SIM_MUTE);
  });
}
