#!/usr/bin/env python3
# Writes the expected QOR analysis CSV files of tst_qor_pages from the rows that test's
# scripted controller sends; a second, independent reading of the file layout.
import datetime, json, os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = json.load(open(os.path.join(HERE, "rows.json")))
NAMES = {"ac1": "Room 1, east"}
STATES = ["Cool", "Heat", "Standby", "Fan", "Heater"]


def text(v):
    # kWh with three decimals in every row; what is no number stays empty.
    if isinstance(v, bool) or v is None or isinstance(v, str):
        return ""
    return "%.3f" % float(v)


def field(s):
    if any(c in s for c in ',"\r\n'):
        return '"' + s.replace('"', '""') + '"'
    return s


def write(name, period_rows, first, quarters):
    rows = [["Period"]] + period_rows + [[""], ["", "kWh"]]
    names, states = [""], ["Date& Time"]
    index = []
    for pid, prow in DATA.items():
        names += [NAMES.get(pid, pid), "", "", "", ""]
        states += STATES
        by = {}
        for r in prow:
            s = str(r[0])
            by.setdefault(s, r)
        index.append(by)
    rows += [names, states]
    for i in range(quarters):
        t = first + datetime.timedelta(minutes=15 * i)
        stamp = t.strftime("%Y%m%d%H%M")
        row = [t.strftime("%d/%m/%Y %H:%M")]
        for by in index:
            r = by.get(stamp)
            row += [text(v) for v in r[1:6]] if r else [""] * 5
        rows.append(row)
    body = "\r\n".join(",".join(field(f) for f in r) for r in rows)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(b"\xef\xbb\xbf" + body.encode("utf-8"))


write("day_15032026.csv", [["15/03/2026"]], datetime.datetime(2026, 3, 15), 96)
write("today_1007.csv", [["15/03/2026"]], datetime.datetime(2026, 3, 15), 40)
write("march_2026.csv", [["From", "01/03/2026"], ["To", "31/03/2026"]], datetime.datetime(2026, 3, 1), 31 * 96)
