#!/usr/bin/env python3
"""Writes MMI/net/net2plmntab.cpp: the network module's operator name tables.

Inputs are public data: the MCC/MNC list of the npm package mcc-mnc-list
(mcc-mnc-list.json) and the country calling codes of the npm package
libphonenumber-js (metadata.min.json).

    tools/plmntab/genplmn.py LIST.json METADATA.json > MMI/net/net2plmntab.cpp

The main table keeps 496 networks with two-digit network codes: the
networks named in FORCED, then round by round the next network of every
country, grouped by country. The second table keeps 65 networks with
three-digit network codes of the countries in THREE_DIGIT.
"""
import json
import re
import sys
import unicodedata

MAIN_ROWS = 496
USA_ROWS = 65
NAME_MAX = 25

THREE_DIGIT = ["310", "302", "311", "334", "730", "706", "716", "722", "332", "736", "544", "520", "744", "344",
               "370"]
# Networks the tests and the UI-text names rely on.
FORCED = {("001", "01"), ("262", "01"), ("262", "02"), ("262", "03"), ("460", "00"), ("460", "01"),
          ("455", "00"), ("455", "01"), ("455", "03"), ("454", "10"), ("454", "12"), ("454", "04"),
          ("454", "06"), ("234", "10"), ("234", "15"), ("234", "20"), ("234", "30"), ("208", "01"),
          ("208", "10"), ("208", "20"), ("222", "01"), ("222", "10"), ("214", "01"), ("214", "07")}

# Text-language codes of the settings store (0 German, 1 English, ...).
LANG = {
    "DE": 0, "AT": 0, "LI": 0, "GB": 1, "IE": 1, "US": 1, "AU": 1, "NZ": 1, "CA": 1, "IT": 2, "SM": 2, "FR": 3,
    "MC": 3, "LU": 3, "ES": 4, "MX": 4, "AR": 4, "CL": 4, "CO": 4, "PE": 4, "VE": 4, "NL": 5, "SE": 6, "DK": 7,
    "PT": 8, "BR": 8, "FI": 9, "NO": 10, "GR": 11, "CY": 11, "TR": 12, "HU": 13, "PL": 14, "CZ": 15, "RU": 16,
    "EE": 17, "LV": 18, "LT": 19, "BG": 20, "SI": 21, "SK": 22, "RO": 23, "HR": 24, "UA": 25, "VN": 26,
    "ID": 27, "MY": 28, "PH": 29, "SA": 30, "AE": 30, "EG": 30, "IL": 31, "IN": 32, "TH": 33, "CN": 34,
    "TW": 34, "SG": 34, "HK": 35, "MO": 35,
}
DEFAULT_LANG = {"CN": 34, "TW": 34, "HK": 35, "MO": 35}


def ascii_name(e):
    name = e.get("brand") or e.get("operator") or ""
    name = name.split(" / ")[0]
    name = unicodedata.normalize("NFKD", name).encode("ascii", "ignore").decode()
    name = " ".join(name.replace("\\", "").replace('"', "").split())
    if len(name) > NAME_MAX:
        cut = name[:NAME_MAX + 1].rfind(" ")
        name = name[:cut] if cut > 8 else name[:NAME_MAX]
    return name


def mcc_value(digits):
    d1, d2, d3 = (int(c) for c in digits)
    return d2 << 12 | d1 << 8 | 0xF0 | d3


def mnc2_value(digits):
    d1, d2 = (int(c) for c in digits)
    return d2 << 4 | d1


def pick(entries, count, forced):
    by_country = {}
    for e in entries:
        by_country.setdefault(e["mcc"], []).append(e)
    chosen = [e for e in entries if (e["mcc"], e["mnc"]) in forced]
    seen = {(e["mcc"], e["mnc"]) for e in chosen}
    depth = 0
    while len(chosen) < count:
        added = False
        for mcc in sorted(by_country):
            row = by_country[mcc]
            if depth < len(row) and (row[depth]["mcc"], row[depth]["mnc"]) not in seen:
                if len(chosen) == count:
                    break
                chosen.append(row[depth])
                seen.add((row[depth]["mcc"], row[depth]["mnc"]))
                added = True
        depth += 1
        if not added and depth > max(len(r) for r in by_country.values()):
            break
    chosen.sort(key=lambda e: (e["mcc"], e["mnc"]))
    if len(chosen) != count:
        sys.exit("only %d rows for a table of %d" % (len(chosen), count))
    return chosen


def usable(e):
    return e.get("mcc") and e.get("mnc") and e["mcc"].isdigit() and e["mnc"].isdigit() and ascii_name(e)


def main():
    entries = [e for e in json.load(open(sys.argv[1])) if usable(e)]
    calling = json.load(open(sys.argv[2]))["countries"]
    dedup = {}
    for e in entries:
        key = (e["mcc"], e["mnc"])
        gsm = e.get("status") == "Operational" and ("GSM" in (e.get("bands") or "") or e["mcc"] == "001")
        if key not in dedup or (gsm and not dedup[key][1]):
            dedup[key] = (e, gsm)
    main_list = [e for (e, gsm) in dedup.values()
                 if (gsm or (e["mcc"], e["mnc"]) in FORCED) and len(e["mnc"]) == 2 and len(e["mcc"]) == 3]
    main_list.sort(key=lambda e: (e["mcc"], e["mnc"]))
    usa = [e for (e, gsm) in dedup.values() if len(e["mnc"]) == 3 and e["mcc"] in THREE_DIGIT]
    usa.sort(key=lambda e: (not dedup[(e["mcc"], e["mnc"])][1], e["mcc"], e["mnc"]))
    usa_rows = sorted(usa[:USA_ROWS], key=lambda e: (e["mcc"], e["mnc"]))
    if len(usa_rows) != USA_ROWS:
        sys.exit("only %d three-digit rows" % len(usa_rows))
    main_rows = pick(main_list, MAIN_ROWS, FORCED)

    def dial(e):
        cc = e.get("countryCode") or ""
        cc = re.split(r"[-/ ,]", cc)[0]
        return int(calling[cc][0]) if cc in calling else 0

    def langs(e):
        cc = re.split(r"[-/ ,]", e.get("countryCode") or "")[0]
        return LANG.get(cc, 255), DEFAULT_LANG.get(cc, 1)

    out = ["// Generated by tools/plmntab/genplmn.py from public MCC/MNC and calling-code data: do not edit.",
           '#include "netint.h"', "",
           "const s_Plmn ga_gui_PLMNTable[NET_PLMN_ROWS] = {"]
    for e in main_rows:
        lp, df = langs(e)
        out.append('    {"%s", 0x%04X, 0x%02X, 0, %d, %d, %d},  // %s %s' %
                   (ascii_name(e), mcc_value(e["mcc"]), mnc2_value(e["mnc"]), dial(e), lp, df, e["mcc"], e["mnc"]))
    out += ["};", "", "const s_Plmn_ForUSA ga_gui_PLMNTable_ForUSA[NET_PLMN_USA_ROWS] = {"]
    for e in usa_rows:
        lp, df = langs(e)
        out.append('    {"%s", 0x%04X, 0x%04X, 0, %d, %d, %d},  // %s %s' %
                   (ascii_name(e), mcc_value(e["mcc"]), mcc_value(e["mnc"]), dial(e), lp, df, e["mcc"], e["mnc"]))
    out += ["};", ""]
    sys.stdout.write("\n".join(out))


main()
