// Calendar side of the synchronisation: organiser cards to and from the
// vCalendar exchange record.
#pragma once

#include "smo.h"
#include "vfp.h"

// A card as its vCalendar object: the series' first occurrence.
void imc3_81SMOToVFPRecord(const t_smo_CardRecord& rp_Card, t_OrganiserExchange* pp_Record);
// Start, end and alarm moved into the organiser's range.
void imc3_84FitVFPRecordDateTimesToSMOConstraints(t_OrganiserExchange* pp_Record);
// A received object as a card to save (dates fitted first).
void imc3_83VFPToSMORecord(t_OrganiserExchange rp_Record, t_smo_CardRecord* pp_Card);
