"""The same 302 weekly and monthly series with python-dateutil's rrule:
the next occurrence of each after a date (the figure the benchmark's
NextOccurrence302 is compared with)."""
import timeit
from datetime import datetime
from dateutil.rrule import rrule, WEEKLY, MONTHLY

rules = []
for i in range(302):
    start = datetime(2004, 1 + i % 12, 1 + i % 28, 8 + i % 10, (i * 7) % 60)
    until = datetime(2030, 12, 31, 23, 59)
    if i % 2:
        rules.append(rrule(MONTHLY, dtstart=start, until=until, bymonthday=start.day))
    else:
        rules.append(rrule(WEEKLY, dtstart=start, until=until, byweekday=sorted({i % 7, (i + 3) % 7})))
ref = datetime(2011, 7, 13, 12, 0)
n = 20
t = timeit.timeit(lambda: [r.after(ref) for r in rules], number=n) / n
print(f"rrule next occurrence of 302 series: {t * 1e6:.0f} us")
