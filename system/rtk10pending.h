// Init functions of the processes whose modules are not built yet: each
// creates the instances its process needs, so that messages to it reach
// its default row.
#pragma once

void l2m11_05InitTask();
void mac00_00Init(); void rlp0_01Init(); void fax0_01Init();
void rlu00_00Init(); void rld1_24InitRLCDown(); void ha2d1_0Init();
void hacd1_00Init(); void hmel1_22InstanceMelody();
void ll00_01InitProcess(); void llm00_01InitProcess();
void gmm44_08InitGmmBirth();
void mis6_0MisModuleInit(); void sap0_0Initialisation();
void cmr_InitTask(); void cc_InitTask(); void ss03_1InitTask(); void sms_InitTask();
void smr0_01InitProcess(); void sm0_01InitProcess();
void sn0_01Init();
void dsm0_01Init(); void acc1_100InitInstance();
void spe1_100InitInstance(); void spm0_0InitProcess(); void spb0_0InitProcess(); void spp0_0InitProcess();
void spd0_0InitInstance(); void sps1_0InitProcess(); void spn0_0Init(); void spc0_0Init();
void smm1_0InitProcess(); void spg0_01InitInstance(); void dcm0_0InitProcess(); void dnr0_0Init();
void lk0_0InitLook(); void atp1_100InitInstance(); void atpctm1_0InitInstance(); void stk0_0InitProcess();
void edp0_0Init();
void tra12_0InitTraceModule();
void ppp0_0PppInit();
void dsl1_0Init(); void sl300_00InitSl3Process();
void spa0_0InitInstance(); void mea0_0InitInstance();
void mmsctr0_0Init(); void mmspci0_0Init();
void mmsmedia0_0Init();
void mmssm_0InitInstance();
void imc1_10CreateInstance(); void smo2_00InitInstance(); void smb0_0InitInstance();
void mmsnet0_0Init();
void Tipc0_01Init();
