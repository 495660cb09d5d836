// SIM file table: the constant tables behind upv1sap.cpp.
#pragma once

#include "upvi.h"

typedef struct st_upv1_SstService {
  u8 v_Service;   // 1-based number in EF SST
  u8 v_MinPhase;  // SIM phase from which the service counts
  u8 a_Rows[4];   // 255: none
} t_upv1_SstService;
extern const t_upv1_SstService ka_upv1_SstServices[];
extern const u8 kv_upv1_NbSstServices;

typedef struct st_upv1_Range {
  u8 v_First;  // 255: none
  u8 v_Last;
} t_upv1_Range;
typedef struct st_upv1_ServiceGroup {
  u8 v_Group;
  t_upv1_Range a_Ranges[3];
} t_upv1_ServiceGroup;
extern const t_upv1_ServiceGroup ka_upv1_ServiceGroups[];
extern const u8 kv_upv1_NbServiceGroups;
