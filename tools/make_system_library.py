#!/usr/bin/env python3
"""Converts the public component data into Velmora's shipped component library.

    tools/make_system_library.py ../shared/data/chemsep data/systems/library.vsys

Reads chemsep1.xml (pure components) and wilson.json (Wilson pairs) and writes every compound
that has the five correlations a run needs in forms the reader knows, then every Wilson pair
between two such compounds, in the system file format (docs/systems.md). Numbers are written as
the sources spell them, so the output is the same on every machine. Compounds left out are
listed on standard error with the property and equation number that kept them out.
"""
import json
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

# (file key, database element, equation numbers the reader knows)
PROPERTIES = [
    ("vapour_pressure", "VaporPressure", {"101"}),
    ("liquid_density", "LiquidDensity", {"105", "106"}),
    ("heat_of_vaporization", "HeatOfVaporization", {"106"}),
    ("liquid_heat_capacity", "LiquidHeatCapacityCp", {"16", "100"}),
    ("liquid_viscosity", "LiquidViscosity", {"101"}),
]
COEFFICIENTS = {"101": "ABCDE", "105": "ABCD", "106": "ABCDE", "16": "ABCDE", "100": "ABCDE"}
SHORT_LIMIT = 10


def value(compound, tag):
    element = compound.find(tag)
    return None if element is None else element.get("value")


def short_name(name, structure):
    """The name where it is short, else a plain formula, else the name cut short."""
    if len(name) <= SHORT_LIMIT:
        return name
    if structure and len(structure) <= SHORT_LIMIT and structure.isalnum():
        return structure
    return name[:SHORT_LIMIT].rstrip()


def correlation_line(key, element, eqno, critical_temperature):
    coefficients = []
    for letter in COEFFICIENTS[eqno]:
        child = element.find(letter)
        coefficients.append("0" if child is None else child.get("value"))
    if eqno == "106":
        coefficients.append(critical_temperature)
    words = [key, "=", "eq" + eqno] + coefficients
    t_min, t_max = element.find("Tmin"), element.find("Tmax")
    if t_min is not None and t_max is not None:
        words += ["range", t_min.get("value"), t_max.get("value")]
    return " ".join(words)


def convert_compound(compound):
    """The compound's lines, or the reason it is left out."""
    name = value(compound, "CompoundID")
    cas = value(compound, "CAS")
    mass = value(compound, "MolecularWeight")
    tc = value(compound, "CriticalTemperature")
    if not cas or not mass or not tc:
        return None, "no CAS number, molar mass or critical temperature"
    lines = [
        "[compound]",
        "name = " + name,
        "short = " + short_name(name, value(compound, "StructureFormula")),
        "cas = " + cas,
        "molar_mass = " + mass,
    ]
    for key, tag, known in PROPERTIES:
        element = compound.find(tag)
        if element is None:
            return None, tag + " missing"
        eqno = element.find("eqno").get("value")
        if eqno not in known:
            return None, "%s eqno %s not a known form" % (tag, eqno)
        lines.append(correlation_line(key, element, eqno, tc))
    return lines, None


def convert(source_dir):
    source_dir = Path(source_dir)
    xml_path = source_dir / "chemsep1.xml"
    with open(xml_path, encoding="utf-8", errors="replace") as f:
        first_line = f.readline()
    notice = first_line.split('library="', 1)[1].split('"', 1)[0] if 'library="' in first_line else ""
    root = ET.parse(xml_path).getroot()
    out = [
        "# Velmora's component library, made by tools/make_system_library.py from public data.",
        "# Source: " + notice,
        "# Licence: Artistic License 2.0 (data/systems/Artistic_license_2_0.txt); this file is",
        "# derived from the source above by a change of format and keeps its notice.",
        "",
    ]
    left_out = []
    by_cas = {}
    converted = []
    for compound in root.findall("compound"):
        lines, reason = convert_compound(compound)
        if lines is None:
            left_out.append("%s: %s" % (value(compound, "CompoundID"), reason))
            continue
        by_cas[value(compound, "CAS")] = value(compound, "CompoundID")
        converted.append(lines)
    # A short name two compounds would share is no label: those keep their names.
    shorts = [lines[2] for lines in converted]
    for lines in converted:
        if shorts.count(lines[2]) > 1:
            lines[2] = "short = " + lines[1][len("name = "):]
        out += lines + [""]

    with open(source_dir / "wilson.json", encoding="utf-8") as f:
        wilson = json.load(f)["data"]
    pairs = set()
    for key in wilson:
        i, j = key.split()
        if i in by_cas and j in by_cas and "%s %s" % (j, i) in wilson:
            pairs.add(tuple(sorted((i, j), key=lambda c: (by_cas[c].lower(), c))))
    for i, j in sorted(pairs, key=lambda p: (by_cas[p[0]].lower(), by_cas[p[1]].lower())):
        ij, ji = wilson["%s %s" % (i, j)], wilson["%s %s" % (j, i)]
        out += [
            "[system]",
            "components = %s / %s" % (i, j),
            "wilson_t = %r %r %r %r" % (ij["aij"], ij["bij"], ji["aij"], ji["bij"]),
            "",
        ]
    return "\n".join(out), left_out


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    text, left_out = convert(argv[1])
    for line in left_out:
        sys.stderr.write("left out: " + line + "\n")
    Path(argv[2]).write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
