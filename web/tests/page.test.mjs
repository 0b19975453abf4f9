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
const fileUrl = pathToFileURL(join(webBuild, "index.html")).href;

before(async () => {
  // Serves the built folder and nothing else.
  server = createServer((req, res) => {
    const path = new URL(req.url, "http://localhost").pathname;
    if (path !== "/" && path !== "/index.html") {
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
async function open(url) {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1600, height: 900 } });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("request", (r) => {
    const u = r.url();
    if (!u.startsWith("file:") && !u.startsWith("data:") && !u.startsWith("blob:") && !u.startsWith(httpUrl)) errors.push(`request to ${u}`);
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

for (const [where, url] of [["a static server", () => httpUrl], ["disk (file://)", () => fileUrl]]) {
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
  const settings = { system: "Methanol-Isopropanol System", mode: "Design Simulation", F_Lh: "60", zF: "0.4", TF: "30", R: "2.5", Na: "20", RP: "35", Qreb_eff_set: "58" };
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
  const native = JSON.parse(execFileSync(batchTool, [cases, "--json", "-", "--quiet"], { cwd: dir }).toString());
  assert.equal(native.failed, false);
  const status = await page.textContent("#status");
  assert.ok(status.startsWith(`xD = ${native.xD.toFixed(4)}   xB = ${native.xB.toFixed(4)}`), status);
  assert.deepEqual(errors, []);
  await context.close();
});

test("a link to a column that cannot run shows the failure and its reason", async () => {
  // The first refused row of the golden cases, as its link.
  const lines = readFileSync(join(root, "tests/data/golden_cases.csv"), "utf8").trim().split("\n");
  const runs = readFileSync(join(root, "tests/data/golden_runs.jsonl"), "utf8").trim().split("\n").map((l) => JSON.parse(l));
  const i = runs.findIndex((r) => r.failed);
  const cols = lines[0].split(",");
  const values = lines[i + 1].split(",");
  const { page, context } = await open(`${httpUrl}?${new URLSearchParams(cols.map((c, k) => [c, values[k]]))}`);
  assert.equal(await page.textContent("#status"), "Simulation Failed: no usable column at these settings");
  assert.match(await page.textContent("#warnings"), /: (raise|lower|move) .*\.$/);
  assert.equal(await page.isDisabled("#pin"), true);
  assert.match(await page.innerHTML("#figure"), /Tray Composition and Temperature/); // the empty axes
  await context.close();
});

test("a link value outside its range is named on the page and the rest is used", async () => {
  const { page, context } = await open(`${httpUrl}?system=Ethanol-Water+System&mode=Lab+Simulation&R=9&Na=6&zF=abc`);
  const message = await page.textContent("#link-problems");
  assert.match(message, /R: 9 is outside the allowed range 0\.5-3\.5 for Lab Simulation, Ethanol-Water System/);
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
  const out = execFileSync("/usr/bin/python3", ["-c", check, svgPath, pngPath, csvPath, xlsxPath]).toString();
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
