// The column model as WebAssembly against the native build: the golden cases' records, a
// refused run's reason, the sliders' table against the batch tool's range rules, and the phase
// diagram against the batch tool's.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, writeFileSync, mkdtempSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { root, webBuild, batchTool } from "./paths.mjs";

const require = createRequire(import.meta.url);
const core = await require(join(webBuild, "velmora_core.js"))();

function parseCsv(text) {
  const [header, ...lines] = text.trim().split("\n");
  const cols = header.split(",");
  return lines.map((l) => Object.fromEntries(l.split(",").map((v, i) => [cols[i], v])));
}

// The column model's own bound of solver noise (kCompositionNoise in column/stage_model.hpp): two values
// both this close to zero (a residual such as xB_check, a bottoms composition of -1e-12) are the
// same zero.
const kNoise = 1e-11;

// Numbers agree to 1e-10 relative (or as `tolerance` says for a key); everything else exactly.
// Returns the paths that differ.
function differences(native, web, path = "", out = [], tolerance = {}) {
  if (typeof native === "number" && typeof web === "number") {
    const scale = Math.max(Math.abs(native), Math.abs(web));
    const rel = tolerance[path.replace(/^.*\./, "")] ?? 1e-10;
    if (scale > kNoise && Math.abs(native - web) > rel * scale)
      out.push(`${path}: ${native} vs ${web}`);
  } else if (Array.isArray(native) && Array.isArray(web)) {
    if (native.length !== web.length) out.push(`${path}: length ${native.length} vs ${web.length}`);
    else native.forEach((v, i) => differences(v, web[i], `${path}[${i}]`, out, tolerance));
  } else if (native && web && typeof native === "object" && typeof web === "object") {
    for (const key of Object.keys(native)) {
      if (key === "runtime") continue;
      if (!(key in web)) out.push(`${path}.${key}: missing`);
      else differences(native[key], web[key], `${path}.${key}`, out, tolerance);
    }
  } else if (native !== web) {
    out.push(`${path}: ${JSON.stringify(native)} vs ${JSON.stringify(web)}`);
  }
  return out;
}

test("golden cases give the native records, closures and column limits", () => {
  const rows = parseCsv(readFileSync(join(root, "tests/data/golden_cases.csv"), "utf8"));
  const native = readFileSync(join(root, "tests/data/golden_runs.jsonl"), "utf8")
    .trim()
    .split("\n")
    .map((l) => JSON.parse(l));
  assert.equal(rows.length, native.length);
  const explorer = new core.Explorer();
  let usable = 0;
  const problems = [];
  rows.forEach((row, i) => {
    const r = JSON.parse(explorer.run(JSON.stringify(row), usable + 1));
    assert.deepEqual(r.problems, [], `row ${i + 2}`);
    if (!r.record.failed) usable++;
    for (const d of differences(native[i], r.record)) problems.push(`row ${i + 2}${d}`);
  });
  assert.deepEqual(problems, []);
  assert.ok(usable > 0 && usable < rows.length, "the cases hold usable and refused runs");
});

test("random rows of every system and mode give the native records", () => {
  // A fixed stream of rows over the sliders' ranges, on their steps.
  const table = JSON.parse(core.settingsTable());
  // The two built-in systems, which the core lists first.
  const builtIns = JSON.parse(core.systems())
    .slice(0, 2)
    .map((s) => s.name);
  let seed = 12345;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const cols = ["system", "mode", "F_Lh", "zF", "TF", "R", "Na", "RP", "Qreb_eff_set"];
  const rows = [];
  for (let i = 0; i < 150; i++) {
    const system = builtIns[i % 2];
    const mode = Object.keys(table[system])[Math.floor(i / 2) % 2];
    const row = { system, mode };
    for (const r of table[system][mode]) {
      const v = Number(
        (Math.round((r.min + next() * (r.max - r.min)) / r.step) * r.step).toFixed(r.step_decimals),
      );
      row[r.key] = Math.min(r.max, Math.max(r.min, v));
    }
    rows.push(row);
  }
  const dir = mkdtempSync(join(tmpdir(), "velmora-web-"));
  writeFileSync(
    join(dir, "cases.csv"),
    cols.join(",") + "\n" + rows.map((r) => cols.map((c) => r[c]).join(",")).join("\n") + "\n",
  );
  const native = execFileSync(batchTool, [join(dir, "cases.csv"), "--json", "-", "--quiet"], {
    cwd: dir,
  })
    .toString()
    .trim()
    .split("\n")
    .map((l) => JSON.parse(l));
  const explorer = new core.Explorer();
  let usable = 0;
  const problems = [];
  rows.forEach((row, i) => {
    const r = JSON.parse(explorer.run(JSON.stringify(row), usable + 1));
    if (!r.record.failed) usable++;
    // The pinch composition is a root found to the root finder's tolerance, so its last digits
    // follow the arithmetic's path; the xB_check residual is solver noise a little above kNoise.
    for (const d of differences(native[i], r.record, "", [], { pinch_x: 1e-7, xB_check: 1 }))
      problems.push(`row ${i + 2}${d}`);
  });
  assert.ok(usable > 100, `${usable} usable rows`);
  assert.deepEqual(problems, []);
});

test("a refused run says why, a usable one does not", () => {
  const rows = parseCsv(readFileSync(join(root, "tests/data/golden_cases.csv"), "utf8"));
  const explorer = new core.Explorer();
  const results = rows.map((row) => JSON.parse(explorer.run(JSON.stringify(row), 1)));
  const failed = results.find((r) => r.record.failed);
  const usable = results.find((r) => !r.record.failed);
  assert.ok(failed && usable);
  // The window's own sentence: what went wrong and which setting to move.
  assert.match(failed.failure_reason, /: (raise|lower|move) /);
  assert.equal(failed.status, "Simulation Failed: no usable column at these settings");
  if ("failure_reason" in failed.record)
    assert.equal(failed.record.failure_reason, failed.failure_reason);
  assert.equal(usable.failure_reason, "");
  assert.match(usable.status, /^xD = \d\.\d{4} {3}xB = /);
});

test("settings out of range are refused with the batch tool's messages", () => {
  const explorer = new core.Explorer();
  const r = JSON.parse(
    explorer.run(
      JSON.stringify({
        system: "Ethanol-Water System",
        mode: "Design Simulation",
        F_Lh: 45,
        zF: 0.3,
        TF: 25,
        R: 99,
        Na: 7,
        RP: 20,
        Qreb_eff_set: 55,
      }),
      1,
    ),
  );
  assert.equal(r.problems.length, 1);
  assert.match(
    r.problems[0],
    /^column "R": 99 is outside the allowed range .* for Design Simulation, Ethanol-Water System$/,
  );
});

test("the sliders' ranges are the batch tool's, for every system and mode", () => {
  const table = JSON.parse(core.settingsTable());
  const header = "system,mode,F_Lh,zF,TF,R,Na,RP,Qreb_eff_set";
  const lines = [header];
  for (const system of Object.keys(table))
    for (const mode of Object.keys(table[system]))
      lines.push(`"${system}",${mode},${Array(7).fill("-1e9").join(",")}`);
  const dir = mkdtempSync(join(tmpdir(), "velmora-web-"));
  const cases = join(dir, "cases.csv");
  writeFileSync(cases, lines.join("\n") + "\n");
  let messages = "";
  try {
    execFileSync(batchTool, [cases, "--quiet"], { cwd: dir, stdio: ["ignore", "pipe", "pipe"] });
  } catch (e) {
    messages = e.stderr.toString();
  }
  let checked = 0;
  for (const system of Object.keys(table))
    for (const mode of Object.keys(table[system]))
      for (const row of table[system][mode]) {
        const quoted = system.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
        const re = new RegExp(
          `column "${row.key}": -1e9 is outside the allowed range ([^ ]+) for ${mode}, ${quoted}`,
        );
        const m = re.exec(messages);
        assert.ok(m, `${system}, ${mode}, ${row.key}`);
        assert.equal(m[1], `${row.min_text}-${row.max_text}`);
        assert.ok(row.caption.includes(`(${row.min_text}-${row.max_text}`), row.caption);
        assert.ok(
          (row.default >= row.min && row.default <= row.max) || mode === "Design Simulation",
          `${row.key} default`,
        );
        checked++;
      }
  assert.equal(checked, Object.keys(table).length * 2 * 7);
});

test("the sliders' names and precisions are the settings table the Python module reads", () => {
  // The native module hands over the same C++ table; every row of every system and mode carries
  // it unchanged, with the system's own label, caption and range added.
  const native = JSON.parse(
    execFileSync(
      "/usr/bin/python3",
      [
        "-c",
        "import json, velmora._core as c; print(json.dumps({'settings': c.setting_table, 'modes': c.mode_table}))",
      ],
      {
        env: { ...process.env, PYTHONPATH: join(root, "build/python") },
        stdio: ["ignore", "pipe", "pipe"],
      },
    ).toString(),
  );
  const byKey = Object.fromEntries(native.settings.map((r) => [r.key, r]));
  const table = JSON.parse(core.settingsTable());
  const own = [
    "label",
    "caption",
    "workbook_label",
    "min",
    "max",
    "min_text",
    "max_text",
    "default",
  ];
  for (const system of Object.keys(table))
    for (const mode of Object.keys(table[system]))
      for (const row of table[system][mode]) {
        const shared = Object.fromEntries(Object.entries(row).filter(([k]) => !own.includes(k)));
        const { caption, workbook_label, ...rest } = byKey[row.key];
        assert.deepEqual(shared, rest, `${system}, ${mode}, ${row.key}`);
        assert.ok(row.caption.startsWith(row.label), row.caption);
      }
  assert.deepEqual(JSON.parse(core.modes()), native.modes);
  assert.deepEqual(
    Object.keys(table[Object.keys(table)[0]]).sort(),
    native.modes.map((m) => m.name).sort(),
  );
});

test("the phase diagram is the batch tool's --phase-diagram object", () => {
  for (const system of ["Ethanol-Water System", "Methanol-Isopropanol System"]) {
    const native = JSON.parse(
      execFileSync(batchTool, ["--phase-diagram", system, "--points", "40", "--json", "-"], {
        stdio: ["ignore", "pipe", "pipe"],
      }).toString(),
    );
    const web = JSON.parse(core.phaseDiagram(system, 40));
    assert.deepEqual(Object.keys(web).sort(), Object.keys(native).sort(), system);
    assert.deepEqual(differences(native, web), [], system);
  }
  assert.equal(core.phaseDiagram("no such system", 40), "null");
});

test("numbers are written with the fewest digits that read back, as the native build writes them", () => {
  // The browser's own shortest digits (ECMAScript's Number to String) are the reference.
  const digits = (text) =>
    text
      .replace(/^-/, "")
      .replace(/e.*$/, "")
      .replace(".", "")
      .replace(/^0+/, "")
      .replace(/0+$/, "");
  let seed = 12345;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const values = [0.1, 0.3, 2.87, 1e-5, 1e16, 123456789.125, 5e-324, 1.7976931348623157e308, 2 / 3];
  for (let i = 0; i < 2000; i++)
    values.push((random() - 0.5) * 10 ** Math.floor(random() * 40 - 20));
  for (const v of values) {
    const text = core.numberText(v);
    assert.equal(Number(text), v, text);
    assert.equal(digits(text), digits(v.toExponential().replace(/e.*$/, "")), `${v}: ${text}`);
  }
  assert.deepEqual(
    [core.numberText(25), core.numberText(1e-5), core.numberText(0.15)],
    ["25.0", "1e-05", "0.15"],
  );
});
