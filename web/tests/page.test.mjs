// The page in Debian's chromium, headless: from a static server on 127.0.0.1 and from disk.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { readFileSync, mkdtempSync, writeFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { chromium } from "playwright-core";
import { root, webBuild, batchTool } from "./paths.mjs";

const chromiumPath = process.env.VELMORA_CHROMIUM ?? "/usr/bin/chromium";
let browser, server, httpUrl;
const requested404 = [];
const fileUrl = pathToFileURL(join(webBuild, "index.html")).href;

before(async () => {
  // Serves the built folder and nothing else.
  server = createServer((req, res) => {
    const path = new URL(req.url, "http://localhost").pathname;
    if (path !== "/" && path !== "/index.html") {
      requested404.push(path);
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    res.end(readFileSync(join(webBuild, "index.html")));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  httpUrl = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({ executablePath: chromiumPath, args: ["--no-sandbox"] });
});

after(async () => {
  await browser?.close();
  await new Promise((resolve) => server?.close(resolve));
});

// A page whose first frame is drawn; requests that leave the machine fail the test.
async function open(url, viewport = { width: 1600, height: 900 }) {
  const context = await browser.newContext({ acceptDownloads: true, viewport });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("request", (r) => {
    const u = r.url();
    if (
      !u.startsWith("file:") &&
      !u.startsWith("data:") &&
      !u.startsWith("blob:") &&
      !u.startsWith(httpUrl)
    )
      errors.push(`request to ${u}`);
  });
  await page.goto(url);
  await page.waitForSelector("body[data-frames]");
  return { page, context, errors };
}

async function frames(page) {
  return Number(await page.getAttribute("body", "data-frames"));
}

// Waits for the frame after `count`.
async function nextFrame(page, count) {
  await page.waitForFunction((n) => Number(document.body.dataset.frames) > n, count);
}

for (const [where, url] of [
  ["a static server", () => httpUrl],
  ["disk (file://)", () => fileUrl],
]) {
  test(`from ${where}: a slider moved with the keyboard redraws the figure and the results line`, async () => {
    const { page, context, errors } = await open(url());
    const status0 = await page.textContent("#status");
    assert.match(status0, /^xD = \d\.\d{4} {3}xB = /);
    const svg0 = await page.innerHTML("#figure");
    assert.match(svg0, /Iterative McCabe-Thiele Diagram/);

    const slider = page.locator("#slider-R");
    await slider.focus();
    const before = await frames(page);
    await page.keyboard.press("PageUp"); // ten steps of 0.01
    await nextFrame(page, before);
    assert.equal(await page.textContent("#value-R"), "2.97");
    assert.notEqual(await page.textContent("#status"), status0);
    assert.notEqual(await page.innerHTML("#figure"), svg0);
    const n = await frames(page);
    await page.keyboard.press("Home");
    await nextFrame(page, n);
    assert.equal(await page.textContent("#value-R"), "0.50");
    // The address follows the sliders.
    assert.equal(new URL(page.url()).searchParams.get("R"), "0.50");
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test("a shared link shows its settings and the batch tool's results for them", async () => {
  const settings = {
    system: "Methanol-Isopropanol System",
    mode: "Design Simulation",
    F_Lh: "60",
    zF: "0.4",
    TF: "30",
    R: "2.5",
    Na: "20",
    RP: "35",
    Qreb_eff_set: "58",
  };
  const { page, context, errors } = await open(`${httpUrl}?${new URLSearchParams(settings)}`);
  assert.equal(await page.inputValue("#system"), settings.system);
  assert.equal(await page.inputValue("#mode"), settings.mode);
  assert.equal(await page.textContent("#value-Na"), "20");
  assert.equal(await page.textContent("#value-R"), "2.50");
  assert.equal(await page.isHidden("#link-problems"), true);

  const dir = mkdtempSync(join(tmpdir(), "velmora-web-"));
  const cases = join(dir, "cases.csv");
  const cols = Object.keys(settings);
  writeFileSync(cases, cols.join(",") + "\n" + cols.map((c) => settings[c]).join(",") + "\n");
  const native = JSON.parse(
    execFileSync(batchTool, [cases, "--json", "-", "--quiet"], { cwd: dir }).toString(),
  );
  assert.equal(native.failed, false);
  const status = await page.textContent("#status");
  assert.ok(
    status.startsWith(`xD = ${native.xD.toFixed(4)}   xB = ${native.xB.toFixed(4)}`),
    status,
  );
  assert.deepEqual(errors, []);
  await context.close();
});

test("a link to a column that cannot run shows the failure and its reason", async () => {
  // The first refused row of the golden cases, as its link.
  const lines = readFileSync(join(root, "tests/data/golden_cases.csv"), "utf8").trim().split("\n");
  const runs = readFileSync(join(root, "tests/data/golden_runs.jsonl"), "utf8")
    .trim()
    .split("\n")
    .map((l) => JSON.parse(l));
  const i = runs.findIndex((r) => r.failed);
  const cols = lines[0].split(",");
  const values = lines[i + 1].split(",");
  const { page, context } = await open(
    `${httpUrl}?${new URLSearchParams(cols.map((c, k) => [c, values[k]]))}`,
  );
  assert.equal(
    await page.textContent("#status"),
    "Simulation Failed: no usable column at these settings",
  );
  assert.match(await page.textContent("#warnings"), /: (raise|lower|move) .*\.$/);
  assert.equal(await page.isDisabled("#pin"), true);
  assert.match(await page.innerHTML("#figure"), /Tray Composition and Temperature/); // the empty axes
  await context.close();
});

test("a link value outside its range is named on the page and the rest is used", async () => {
  const { page, context } = await open(
    `${httpUrl}?system=Ethanol-Water+System&mode=Lab+Simulation&R=9&Na=6&zF=abc`,
  );
  const message = await page.textContent("#link-problems");
  assert.match(
    message,
    /R: 9 is outside the allowed range 0\.5-3\.5 for Lab Simulation, Ethanol-Water System/,
  );
  assert.match(message, /zF: "abc" is not a number/);
  assert.equal(await page.textContent("#value-Na"), "6");
  assert.equal(await page.textContent("#value-R"), "2.87"); // the default stays
  await context.close();
});

test("downloads: SVG, PNG, CSV and a workbook openpyxl reads", async () => {
  const { page, context } = await open(httpUrl);
  // Two runs: the start and one more stage.
  await page.locator("#slider-Na").focus();
  const n = await frames(page);
  await page.keyboard.press("ArrowRight");
  await nextFrame(page, n);
  const dir = mkdtempSync(join(tmpdir(), "velmora-web-"));
  const fetch = async (button) => {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
    const path = join(dir, download.suggestedFilename());
    await download.saveAs(path);
    return path;
  };
  const svgPath = await fetch("#download-svg");
  const pngPath = await fetch("#download-png");
  const csvPath = await fetch("#download-csv");
  const xlsxPath = await fetch("#download-xlsx");

  const check = `
import sys, csv, xml.etree.ElementTree as ET, struct, openpyxl
svg, png, csvp, xlsx = sys.argv[1:]
root = ET.parse(svg).getroot()
assert root.tag == "{http://www.w3.org/2000/svg}svg", root.tag
data = open(png, "rb").read()
assert data[:8] == b"\\x89PNG\\r\\n\\x1a\\n"
w, h = struct.unpack(">II", data[16:24])
assert (w, h) == (1800, 900), (w, h)
rows = list(csv.DictReader(open(csvp)))
assert [r["Na"] for r in rows] == ["7", "8"], rows
assert float(rows[0]["xD"]) > 0
ws = openpyxl.load_workbook(xlsx)["Result"]
assert ws["A1"].value is None and ws["B1"].value.startswith("x (")
assert ws["A2"].value == "Tray# 1"
assert ws["E1"].value is None and ws["F1"].value is not None
assert ws["I2"].value == "Tray# 1"  # the second run's block, eight columns on
print("ok")
`;
  const out = execFileSync("/usr/bin/python3", [
    "-c",
    check,
    svgPath,
    pngPath,
    csvPath,
    xlsxPath,
  ]).toString();
  assert.equal(out.trim(), "ok");
  await context.close();
});

test("Pin draws the pinned column faintly until Clear Pin", async () => {
  const { page, context } = await open(httpUrl);
  let n = await frames(page);
  await page.click("#pin");
  await nextFrame(page, n);
  assert.match(await page.innerHTML("#figure"), /pinned: same settings/);
  assert.equal(await page.isEnabled("#clear-pin"), true);
  // The legend names what differs from the pinned column, as the window's does.
  n = await frames(page);
  await page.locator("#slider-R").focus();
  await page.keyboard.press("PageUp");
  await nextFrame(page, n);
  assert.match(await page.innerHTML("#figure"), /pinned: R 2\.87</);
  n = await frames(page);
  await page.click("#clear-pin");
  await nextFrame(page, n);
  assert.doesNotMatch(await page.innerHTML("#figure"), /pinned:/);
  await context.close();
});

test("the Design Insight tab shows the phase diagram and the column limits", async () => {
  const { page, context } = await open(httpUrl);
  await page.click("#tab-insight");
  await page.waitForSelector("#insight-table tr");
  const table = await page.textContent("#insight-table");
  assert.match(table, /Azeotropex = 0\.\d{3}/);
  assert.match(table, /R_min\d\.\d{4}/);
  assert.equal(await page.isHidden("#explore-view"), true);
  await context.close();
});

// Saves what a button downloads into dir and gives its path.
async function downloaded(page, dir, button) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
  const path = join(dir, download.suggestedFilename());
  await download.saveAs(path);
  return path;
}

async function pressAndWait(page, selector, key) {
  await page.locator(selector).focus();
  const n = await frames(page);
  await page.keyboard.press(key);
  await nextFrame(page, n);
}

for (const [width, height, stacked] of [
  [360, 740, true],
  [768, 1024, true],
  [1366, 768, false],
]) {
  test(`at ${width}x${height} the figure takes the width with legible labels and nothing runs off`, async () => {
    const { page, context, errors } = await open(httpUrl, { width, height });
    const m = await page.evaluate(() => {
      const box = (sel) => document.querySelector(sel).getBoundingClientRect();
      const svg = document.querySelector("#figure svg");
      const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width; // CSS px per point
      const tick = Math.min(
        ...[...svg.querySelectorAll("text")].map((t) => Number(t.getAttribute("font-size"))),
      );
      const status = document.querySelector("#status");
      const overflowing = [...document.querySelectorAll("body *")]
        .filter(
          (e) =>
            !e.closest(".scroll") &&
            e.getClientRects().length &&
            e.getBoundingClientRect().right > document.documentElement.clientWidth + 0.5,
        )
        .map((e) => e.id || e.tagName);
      const small = [...document.querySelectorAll("button, select, input")]
        .filter((e) => e.getClientRects().length && e.getBoundingClientRect().height < 44)
        .map((e) => e.id || e.type);
      return {
        page: document.documentElement.clientWidth,
        scrollWidth: document.documentElement.scrollWidth,
        figure: box("#figure svg").width,
        controls: box("#controls").width,
        smallestText: tick * scale,
        statusWhole:
          status.scrollWidth <= status.clientWidth &&
          box("#status").right <= document.documentElement.clientWidth,
        overflowing,
        small,
      };
    });
    const margins = 2 * 16;
    assert.ok(m.figure >= m.page - margins - (stacked ? 0 : m.controls + 16), JSON.stringify(m));
    assert.ok(m.smallestText >= 10, `labels ${m.smallestText.toFixed(1)} px`);
    assert.equal(m.scrollWidth, m.page);
    assert.deepEqual(m.overflowing, []);
    assert.ok(m.statusWhole);
    assert.match(await page.textContent("#status"), /D = .*Qr = /);
    if (stacked) assert.deepEqual(m.small, [], "touch targets under 44 px");
    if (width < 864) {
      // One panel at a time, the switch shows the others.
      assert.equal(await page.isVisible("#explore-panels"), true);
      const n = await frames(page);
      await page.click("#explore-panels button:nth-child(2)");
      await nextFrame(page, n);
      assert.match(await page.innerHTML("#figure"), /Tray Composition and Temperature/);
      assert.doesNotMatch(await page.innerHTML("#figure"), /McCabe-Thiele/);
    }
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test("a key during a 50-stage sweep waits no longer than without one; Stop ends the sweep", async () => {
  const { page, context } = await open(
    `${httpUrl}?system=Ethanol-Water+System&mode=Design+Simulation&Na=50`,
  );
  const keys = 9;
  // What a key waits beyond its frame's own work (the worker's solve and drawing, then the
  // page's): the message to the worker and back and the next display frame. The median, as the
  // machine's other programs come and go.
  const waitsOfKeys = async (sweep) => {
    for (let i = 0; i < keys; i++) {
      // Every key falls while a sweep solves (a key drops it; the next starts when keys pause).
      if (sweep)
        await page.waitForFunction(() =>
          /Sweep: [1-9]\d* of 201/.test(document.querySelector("#sweep-state").textContent),
        );
      const k = await page.evaluate(() => window.velmora.stats.keyToFrame.length);
      await pressAndWait(page, "#slider-R", i % 2 ? "ArrowDown" : "ArrowUp");
      await page.waitForFunction((n) => window.velmora.stats.keyToFrame.length > n, k);
    }
    const { keyToFrame, frameMs } = await page.evaluate(() => window.velmora.stats);
    const waits = keyToFrame
      .slice(-keys)
      .map((k, i) => k - frameMs.slice(-keys)[i])
      .sort((a, b) => a - b);
    return { median: waits[(keys - 1) / 2], waits: waits.map((w) => w.toFixed(1)).join(", ") };
  };
  const quiet = await waitsOfKeys(false);
  await page.click("#tab-insight");
  await page.fill("#sweep-points", "201");
  await page.dispatchEvent("#sweep-points", "change");
  await page.waitForFunction(() =>
    /Sweep: [1-9]\d* of 201/.test(document.querySelector("#sweep-state").textContent),
  );
  const sweeping = await waitsOfKeys(true);
  // The sweep's worker gives way to the key's run: at most one display frame more.
  assert.ok(
    sweeping.median <= quiet.median + 1000 / 60,
    `waits ${sweeping.waits} ms during the sweep, ${quiet.waits} ms without`,
  );
  // Once the keys pause, the sweep starts again from the new settings.
  await page.waitForFunction(() =>
    /Sweep: [1-9]\d* of 201/.test(document.querySelector("#sweep-state").textContent),
  );
  await page.click("#sweep-stop");
  await page.waitForFunction(() =>
    /Sweep stopped after \d+ of 201 points/.test(
      document.querySelector("#sweep-state").textContent,
    ),
  );
  assert.equal(await page.isDisabled("#sweep-stop"), true);
  await context.close();
});

test("a link names unknown, misspelled and repeated keys, cuts long values, and clears on a change", async () => {
  const long = "9".repeat(5000);
  const { page, context } = await open(`${httpUrl}?r=2.5&R=1&R=3&foo=1&zF=${long}`);
  const message = await page.textContent("#link-problems");
  assert.match(message, /r: unknown key, not used \(did you mean R\?\)/);
  assert.match(message, /R: given 2 times, the first \(1\) is used/);
  assert.match(message, /foo: unknown key, not used;/);
  assert.ok(message.length < 400, message.length);
  assert.equal(await page.textContent("#value-R"), "1.00");
  await pressAndWait(page, "#slider-R", "ArrowUp");
  assert.equal(await page.isHidden("#link-problems"), true);
  await context.close();
});

test("no serious accessibility finding on either tab; the figure and tabs speak", async () => {
  const { page, context } = await open(httpUrl);
  const audit = async () => {
    await page.addScriptTag({ path: join(root, "web/node_modules/axe-core/axe.min.js") });
    const r = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
    return r.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(" ")}`);
  };
  assert.deepEqual(await audit(), []);
  // The figure is one image whose text states the run; its data are a table away.
  const label = await page.getAttribute("#figure", "aria-label");
  assert.match(
    label,
    /Ethanol-Water System, Lab Simulation: .*Reflux Ratio 2\.87.*xD = 0\.\d{4}, xB = 0\.\d{4}, 7 stages/,
  );
  assert.equal(await page.getAttribute("#figure svg", "aria-hidden"), "true");
  assert.equal(await page.locator("#figure-data table tbody tr").count(), 7);
  // Focus starts on the first setting; tabs say which is chosen.
  assert.match(await page.evaluate(() => document.activeElement.id), /^slider-/);
  await page.click("#tab-insight");
  assert.equal(await page.getAttribute("#tab-insight", "aria-selected"), "true");
  assert.equal(await page.getAttribute("#tab-explore", "aria-selected"), "false");
  await page.waitForSelector("#insight-table tr");
  assert.deepEqual(await audit(), []);
  await page.click("#tab-explore");
  // Enter on Clear Pin leaves the focus on Pin, not on the page.
  let n = await frames(page);
  await page.click("#pin");
  await nextFrame(page, n);
  await page.focus("#clear-pin");
  n = await frames(page);
  await page.keyboard.press("Enter");
  await nextFrame(page, n);
  assert.equal(await page.evaluate(() => document.activeElement.id), "pin");
  // A slider into a failure speaks its reason politely.
  assert.equal(await page.getAttribute("#warnings", "aria-live"), "polite");
  assert.deepEqual(requested404, []);
  await context.close();
});

test("Design Insight saves its own figure and the sweep's CSV", async () => {
  const { page, context } = await open(httpUrl);
  await page.click("#tab-insight");
  await page.fill("#sweep-points", "5");
  await page.dispatchEvent("#sweep-points", "change");
  await page.waitForFunction(
    () =>
      /Sweep: 5 of 5|^$/.test(document.querySelector("#sweep-state").textContent) &&
      document.querySelector("#sweep-stop").disabled,
  );
  const dir = mkdtempSync(join(tmpdir(), "velmora-web-"));
  const svg = readFileSync(await downloaded(page, dir, "#download-svg"), "utf8");
  assert.match(svg, /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg"/);
  assert.doesNotMatch(svg, /McCabe-Thiele/);
  const png = readFileSync(await downloaded(page, dir, "#download-png"));
  assert.equal(png.subarray(1, 4).toString(), "PNG");
  // The PDF is one page of the figure's size in points (12 x 4.5 inches).
  const pdf = await downloaded(page, dir, "#download-pdf");
  assert.match(pdf, /Velmora_Design_Insight\.pdf$/);
  const info = execFileSync("pdfinfo", [pdf]).toString();
  assert.match(info, /Pages:\s+1\n/);
  assert.match(info, /Page size:\s+864 x 324 pts/);
  const csvPath = await downloaded(page, dir, "#download-sweep-csv");
  assert.match(csvPath, /Velmora_Sweep_R\.csv$/);
  const lines = readFileSync(csvPath, "utf8").trim().split("\n");
  assert.equal(lines.length, 6);
  assert.match(lines[0], /^R,failed,closed,xD,xB/);
  assert.equal(lines[1].split(",")[0], "0.5");
  // The sweep's points are a table too, for a screen reader.
  assert.equal(await page.locator("#sweep-data tbody tr").count(), 5);
  await context.close();
});

test("a change of system clears the pin and says so; Back returns to the settings before", async () => {
  const { page, context } = await open(httpUrl);
  let n = await frames(page);
  await page.click("#pin");
  await nextFrame(page, n);
  assert.match(await page.innerHTML("#figure"), /pinned:/);
  n = await frames(page);
  // Chosen from the keyboard: typing filters the list, Down walks it, Enter takes it.
  await page.focus("#system-search");
  await page.fill("#system-search", "methanol isoprop");
  assert.equal(await page.getAttribute("#system-search", "aria-expanded"), "true");
  const options = await page.locator("#system-list [role=option]").allTextContents();
  assert.ok(options.includes("Methanol-Isopropanol System"), options.join());
  assert.ok(!options.includes("Ethanol-Water System"));
  for (let i = 0; i < options.indexOf("Methanol-Isopropanol System"); i++)
    await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  await nextFrame(page, n);
  assert.equal(await page.inputValue("#system-search"), "Methanol-Isopropanol System");
  assert.equal(await page.getAttribute("#system-search", "aria-expanded"), "false");
  assert.doesNotMatch(await page.innerHTML("#figure"), /pinned:/);
  assert.match(
    await page.textContent("#note"),
    /Pin cleared: the pinned column was of the Ethanol-Water System/,
  );
  assert.equal(await page.isDisabled("#clear-pin"), true);
  // The sweep list speaks of the new system's component.
  assert.doesNotMatch(await page.textContent("#sweep-setting"), /EtOH/);
  await pressAndWait(page, "#slider-R", "ArrowUp");
  const r = await page.textContent("#value-R");
  n = await frames(page);
  await page.goBack();
  await nextFrame(page, n);
  assert.notEqual(await page.textContent("#value-R"), r);
  assert.equal(await page.inputValue("#system"), "Methanol-Isopropanol System");
  await context.close();
});

test("a target found on the page equals the batch tool's, and its request travels in the link", async () => {
  const { page, context } = await open(`${httpUrl}?target=xD&target_value=0.72&vary=R`);
  await page.click("#tab-insight");
  assert.equal(await page.inputValue("#target-value"), "0.72");
  await page.click("#target-find");
  await page.waitForFunction(() =>
    /(Found|Searched) in \d+ runs/.test(document.querySelector("#target-status").textContent),
  );
  const settings = await page.evaluate(() => window.velmora.settings());
  const dir = mkdtempSync(join(tmpdir(), "velmora-web-"));
  const cases = join(dir, "cases.csv");
  const cols = Object.keys(settings);
  writeFileSync(cases, cols.join(",") + "\n" + cols.map((c) => settings[c]).join(",") + "\n");
  const native = JSON.parse(
    execFileSync(
      batchTool,
      [cases, "--json", "-", "--quiet", "--target", "xD=0.72", "--vary", "R"],
      { cwd: dir },
    ).toString(),
  );
  const outcome = await page.textContent("#target-outcome");
  assert.notEqual(native.target.found, null, native.target.reason);
  assert.equal(
    outcome,
    `R = ${native.target.found.toFixed(6)}: xD = ${native.xD.toFixed(4)}, xB = ${native.xB.toFixed(4)}, Qc = ${native.Qc.toFixed(2)} kW, Qr = ${native.Qr.toFixed(2)} kW, closure: ${native.closure}`,
  );
  assert.match(
    await page.textContent("#target-status"),
    new RegExp(`Found in ${native.target.evaluations} runs`),
  );
  // Use puts the value on the slider; the link carries the request.
  const n = await frames(page);
  await page.click("#target-use");
  await nextFrame(page, n);
  assert.ok(Number(await page.textContent("#value-R")) >= native.target.found);
  const link = new URL(await page.inputValue("#link"));
  assert.deepEqual(
    [
      link.searchParams.get("target"),
      link.searchParams.get("target_value"),
      link.searchParams.get("vary"),
    ],
    ["xD", "0.72", "R"],
  );

  // An unreachable target says why.
  await page.fill("#target-value", "0.9999");
  await page.dispatchEvent("#target-value", "change");
  await page.click("#target-find");
  await page.waitForFunction(() =>
    /No value meets it: ./.test(document.querySelector("#target-outcome").textContent),
  );
  await context.close();
});

// What the page drew of a figure: every legend and note box with its texts, and every line
// vertex and marker inside the axes of each panel. Checked on the SVG the page shows, so that
// the browser's own text is what must fit.
async function drawnFigure(page, host) {
  return page.evaluate((host) => {
    const svg = document.querySelector(`${host} svg`);
    const points = [];
    for (const panel of svg.querySelectorAll("g.panel")) {
      const axes = panel.querySelector("rect.axes");
      const [ax, ay, aw, ah] = ["x", "y", "width", "height"].map((a) =>
        Number(axes.getAttribute(a)),
      );
      const take = ([x, y]) =>
        x >= ax - 1e-6 &&
        x <= ax + aw + 1e-6 &&
        y >= ay - 1e-6 &&
        y <= ay + ah + 1e-6 &&
        points.push([x, y]);
      for (const path of panel.querySelectorAll("path.series"))
        for (const m of path.getAttribute("d").matchAll(/[ML](-?[\d.]+),(-?[\d.]+)/g))
          take([Number(m[1]), Number(m[2])]);
      for (const use of panel.querySelectorAll("g[clip-path] use"))
        take([Number(use.getAttribute("x")), Number(use.getAttribute("y"))]);
    }
    const boxes = [...svg.querySelectorAll("g.legend, g.note")].map((g) => {
      const r = g.querySelector("rect");
      const box = ["x", "y", "width", "height"].map((a) => Number(r.getAttribute(a)));
      // The texts as the browser set them, in the figure's units.
      const texts = [...g.querySelectorAll("text")].map((t) => {
        const b = t.getBBox();
        return { text: t.textContent, box: [b.x, b.y, b.width, b.height] };
      });
      return { kind: g.getAttribute("class"), box, texts };
    });
    return { points, boxes };
  }, host);
}

function checkFigure({ points, boxes }, name) {
  assert.ok(points.length > 20, `${name}: ${points.length} points`);
  const inside = (b, [x, y]) => x > b[0] && x < b[0] + b[2] && y > b[1] && y < b[1] + b[3];
  const overlap = (a, b) =>
    a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
  boxes.forEach((b, i) => {
    const covered = points.filter((p) => inside(b.box, p));
    assert.deepEqual(covered, [], `${name}: the ${b.kind} at ${b.box} covers points`);
    for (const o of boxes.slice(i + 1))
      assert.ok(!overlap(b.box, o.box), `${name}: ${b.box} meets ${o.box}`);
    // The browser's text lies inside the box the core measured for it.
    for (const t of b.texts) {
      assert.ok(
        t.box[0] >= b.box[0] - 0.5 && t.box[0] + t.box[2] <= b.box[0] + b.box[2] + 0.5,
        `${name}: "${t.text}" ${t.box} out of ${b.box}`,
      );
    }
  });
}

test("legends and notes the page draws cover no drawn point, in every kind of figure", async () => {
  const runs = [
    ["Ethanol-Water System", "Lab Simulation", {}],
    ["Ethanol-Water System", "Lab Simulation", { R: "0.5" }],
    ["Ethanol-Water System", "Lab Simulation", { R: "1.92" }],
    ["Ethanol-Water System", "Design Simulation", {}],
    ["Methanol-Isopropanol System", "Lab Simulation", {}],
    ["Methanol-Isopropanol System", "Design Simulation", { R: "0.5" }],
  ];
  let boxes = 0;
  for (const [system, mode, more] of runs) {
    const name = `${system}, ${mode} ${JSON.stringify(more)}`;
    const { page, context, errors } = await open(
      `${httpUrl}?${new URLSearchParams({ system, mode, ...more })}`,
    );
    let drawn = await drawnFigure(page, "#figure");
    checkFigure(drawn, name);
    boxes += drawn.boxes.length;
    // Pinned, then at another reflux: the pinned column's points count too.
    let n = await frames(page);
    await page.click("#pin");
    await nextFrame(page, n);
    n = await frames(page);
    await page.locator("#slider-R").focus();
    await page.keyboard.press("PageUp");
    await nextFrame(page, n);
    assert.match(await page.innerHTML("#figure"), /pinned:/);
    drawn = await drawnFigure(page, "#figure");
    checkFigure(drawn, `${name} pinned`);
    boxes += drawn.boxes.length;
    assert.deepEqual(errors, []);
    await context.close();
  }
  // Design Insight with a sweep.
  for (const system of ["Ethanol-Water System", "Methanol-Isopropanol System"]) {
    const { page, context } = await open(
      `${httpUrl}?${new URLSearchParams({ system, mode: "Lab Simulation" })}`,
    );
    await page.click("#tab-insight");
    await page.fill("#sweep-points", "9");
    await page.dispatchEvent("#sweep-points", "change");
    await page.waitForFunction(
      () =>
        document.querySelectorAll("#sweep-data tbody tr").length === 9 &&
        document.querySelector("#sweep-stop").disabled,
    );
    const drawn = await drawnFigure(page, "#insight-figure");
    checkFigure(drawn, `${system} Design Insight`);
    boxes += drawn.boxes.length;
    await context.close();
  }
  // One panel alone on a phone's screen: laid out by the core for its own width.
  const { page, context } = await open(httpUrl, { width: 390, height: 844 });
  checkFigure(await drawnFigure(page, "#figure"), "one panel on a phone");
  await context.close();
  assert.ok(boxes >= 15, `${boxes} boxes checked`);
});
