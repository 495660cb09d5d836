/* Gathers the firmware's RAM (initialised data and zero-initialised data of
   every firmware library) into two output sections, so that a start can
   copy the initialised data back and clear the rest, as on the target. */
SECTIONS
{
  fw_data : {
    __fw_data_start = .;
    *DRIV/*.a:*(.data .data.*)
    *BB/*.a:*(.data .data.*)
    *PROT/*.a:*(.data .data.*)
    *MMI/*.a:*(.data .data.*)
    *DATA/*.a:*(.data .data.*)
    *MMS/*.a:*(.data .data.*)
    *SMP/*.a:*(.data .data.*)
    *TAT/*.a:*(.data .data.*)
    *system/*.a:*(.data .data.*)
    __fw_data_end = .;
  }
}
INSERT BEFORE .data;
SECTIONS
{
  fw_bss (NOLOAD) : {
    __fw_bss_start = .;
    *DRIV/*.a:*(.bss .bss.* COMMON)
    *BB/*.a:*(.bss .bss.* COMMON)
    *PROT/*.a:*(.bss .bss.* COMMON)
    *MMI/*.a:*(.bss .bss.* COMMON)
    *DATA/*.a:*(.bss .bss.* COMMON)
    *MMS/*.a:*(.bss .bss.* COMMON)
    *SMP/*.a:*(.bss .bss.* COMMON)
    *TAT/*.a:*(.bss .bss.* COMMON)
    *system/*.a:*(.bss .bss.* COMMON)
    __fw_bss_end = .;
  }
}
INSERT BEFORE .bss;
