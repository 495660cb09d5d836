# Reference calendar for the organiser's tests: "year month weekday-of-1st
# days" for 1700-2100, weekday 0 = Sunday. Gregorian years from Python's
# datetime; 1700-1752 (Julian, the 1752 change) from cal(1).
import datetime
import subprocess
import sys


def from_cal(year, month):
    out = subprocess.run(["cal", str(month), str(year)], capture_output=True, text=True, check=True).stdout
    rows = [r for r in out.splitlines()[2:] if r.strip()]
    first = rows[0]
    weekday = (len(first) - len(first.lstrip())) // 3
    days = [int(t) for r in rows for t in r.split()]
    return weekday, len(days)


for year in range(1700, 2101):
    for month in range(1, 13):
        if year <= 1752:
            weekday, days = from_cal(year, month)
        else:
            first = datetime.date(year, month, 1)
            nxt = datetime.date(year + (month == 12), month % 12 + 1, 1)
            weekday, days = (first.weekday() + 1) % 7, (nxt - first).days
        sys.stdout.write(f"{year} {month} {weekday} {days}\n")
