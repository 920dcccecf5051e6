#!/usr/bin/env python3
"""Writes app/assets/tempConversion.json: setpoint tables between 15..35 °C and 59..95 °F.

°C -> °F gives whole degrees Fahrenheit; °F -> °C gives half degrees Celsius, the step
of the controllers' setpoints. Keys carry exactly one decimal.
"""
import json
from decimal import Decimal, ROUND_HALF_UP
from pathlib import Path

def half_up(x: Decimal, q: str) -> Decimal:
    return x.quantize(Decimal(q), rounding=ROUND_HALF_UP)

to_f = {}
for i in range(150, 351):
    c = Decimal(i) / 10
    to_f[f"{c:.1f}"] = float(half_up(c * Decimal("1.8") + 32, "1"))
to_c = {}
for i in range(590, 951):
    f = Decimal(i) / 10
    to_c[f"{f:.1f}"] = float(half_up((f - 32) / Decimal("1.8") * 2, "1") / 2)
out = Path(__file__).resolve().parent.parent / "app/assets/tempConversion.json"
out.write_text(json.dumps({"toC": to_c, "toF": to_f}, indent=1) + "\n", encoding="utf-8")
print(len(to_f), len(to_c))
