// The browser edition's speed: a frame's work (solve, drawing, paint) and a slider key to the
// painted frame in headless chromium (performance.now on the page), and the WebAssembly solve
// beside the native one on the same columns (the run's own "runtime", from its settings read to its derived results).
// Run after scripts/web and a native build: node web/bench/frame_bench.mjs [REPEATS]
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { webBuild, batchTool } from "../tests/paths.mjs";

const repeats = Number(process.argv[2] ?? 21);
const cases = {
  "Lab defaults": {
    system: "Ethanol-Water System",
    mode: "Lab Simulation",
    F_Lh: 45,
    zF: 0.15,
    TF: 25,
    R: 2.87,
    Na: 7,
    RP: 21.1,
    Qreb_eff_set: 55,
  },
  "Design, 50 stages": {
    system: "Ethanol-Water System",
    mode: "Design Simulation",
    F_Lh: 853,
    zF: 0.31,
    TF: 21,
    R: 3.14,
    Na: 50,
    RP: 458.7,
    Qreb_eff_set: 55,
  },
};
const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const p95 = (v) =>
  [...v].sort((a, b) => a - b)[Math.min(v.length - 1, Math.ceil(0.95 * v.length) - 1)];
const columns = ["system", "mode", "F_Lh", "zF", "TF", "R", "Na", "RP", "Qreb_eff_set"];

const require = createRequire(import.meta.url);
const core = await require(join(webBuild, "velmora_core.js"))();
const explorer = new core.Explorer();
const browser = await chromium.launch({
  executablePath: process.env.VELMORA_CHROMIUM ?? "/usr/bin/chromium",
  args: ["--no-sandbox"],
});

console.log(
  "| column | WebAssembly solve | native solve | ratio | frame: solve, draw, paint (chromium) | of which the model's call | key to painted frame | p95: frame's work, key to frame | the same during a sweep |",
);
console.log("|---|---|---|---|---|---|---|---|---|");
for (const [name, settings] of Object.entries(cases)) {
  // WebAssembly in node
  // Warm-up: the equilibrium curve is built once, as on the page, and the engine has compiled
  // the module with its optimising tier (its first tier is several times slower).
  for (const t0 = performance.now(); performance.now() - t0 < 3000;)
    explorer.run(JSON.stringify(settings), 1);
  const wasm = [];
  for (let i = 0; i < repeats; i++)
    wasm.push(JSON.parse(explorer.run(JSON.stringify(settings), 1)).record.runtime * 1000);

  // native: the batch tool, one process, the same row repeated
  const dir = mkdtempSync(join(tmpdir(), "velmora-bench-"));
  const file = join(dir, "cases.csv");
  const row = columns.map((c) => settings[c]).join(",");
  writeFileSync(file, columns.join(",") + "\n" + Array(repeats).fill(row).join("\n") + "\n");
  const lines = execFileSync(batchTool, [file, "--json", "-", "--quiet", "--jobs", "1"], {
    cwd: dir,
  })
    .toString()
    .trim()
    .split("\n");
  const native = lines.map((l) => JSON.parse(l).runtime * 1000);

  // the page: R moved one step up and down with the keyboard, each frame waited for; then the
  // same on the Design Insight tab with a 201-point sweep of R under way in the sweep's worker at
  // every key (a key drops the sweep of the settings it leaves, and a new one starts when the
  // keys pause: each key here waits for it)
  const keys = async (insight) => {
    const page = await browser.newPage({ viewport: { width: 1600, height: 900 } });
    const params = new URLSearchParams(
      Object.fromEntries(Object.entries(settings).map(([k, v]) => [k, String(v)])),
    );
    await page.goto(`${pathToFileURL(join(webBuild, "index.html")).href}?${params}`);
    await page.waitForSelector("body[data-frames]");
    if (insight) {
      await page.click("#tab-insight");
      await page.fill("#sweep-points", "201");
      await page.dispatchEvent("#sweep-points", "change");
      await page.waitForFunction(() =>
        /Sweep: [1-9]/.test(document.querySelector("#sweep-state").textContent),
      );
    }
    await page.locator("#slider-R").focus();
    const warmUp = 10;
    for (let i = 0; i < repeats + warmUp; i++) {
      if (insight)
        await page.waitForFunction(() =>
          /Sweep: [1-9]/.test(document.querySelector("#sweep-state").textContent),
        );
      const n = await page.evaluate(() => window.velmora.stats.keyToFrame.length);
      await page.keyboard.press(i % 2 ? "ArrowLeft" : "ArrowRight");
      await page.waitForFunction((k) => window.velmora.stats.keyToFrame.length > k, n);
    }
    const frames = (await page.evaluate(() => window.velmora.stats.keyToFrame)).slice(warmUp);
    const work = (await page.evaluate(() => window.velmora.stats.frameMs)).slice(-repeats);
    const model = (await page.evaluate(() => window.velmora.stats.solveMs)).slice(-repeats);
    await page.close();
    return { frames, work, model };
  };
  const quiet = await keys(false);
  const sweeping = await keys(true);

  const w = median(wasm),
    nat = median(native);
  const pair = (r) => `${p95(r.work).toFixed(1)} ms, ${p95(r.frames).toFixed(1)} ms`;
  console.log(
    `| ${name} | ${w.toFixed(2)} ms | ${nat.toFixed(2)} ms | ${(w / nat).toFixed(2)} | ${median(quiet.work).toFixed(1)} ms | ` +
      `${median(quiet.model).toFixed(1)} ms | ${median(quiet.frames).toFixed(1)} ms | ${pair(quiet)} | ${pair(sweeping)} |`,
  );
}
await browser.close();
