// The browser page: mode and system, a slider per setting, the result figure redrawn live, the
// results line, Pin/Clear Pin, the Design Insight tab, downloads and shareable links. The column
// model runs in workers (one for the live runs, one for Design Insight's sweeps), so a key is
// answered while a column solves.
import type {
  InsightResult,
  RunResult,
  Settings,
  SettingsTable,
  SliderRow,
  SystemEntry,
} from "./core";
import {
  $,
  kWarningColour,
  selectTab,
  showFigure,
  showPanelSwitch,
  tableOf,
  wireTabs,
} from "./dom";
import { pdfOfSvg, pngOfSvg, runsCsv, runsWorkbook, saveFile, type SessionRun } from "./downloads";
import { cutLong, linkKeyProblems, linkKeys, settingKeys, targetVaries } from "./links";
import { showInsightRows, sweepTable } from "./insight";
import { shownText, snapped } from "./sliders";
import { TargetStrip } from "./target_strip";
import type { FromWorker, ToWorker } from "./protocol";
import { SystemChooser } from "./systems";

// The three panels side by side need this many CSS pixels for 10 pt labels at 1 px per point;
// a narrower figure shows one panel at a time.
const kThreePanelWidth = 864;
// The page's two tabs.
const kTabs = ["explore", "insight"];
// Keys this close together are one adjustment: the sweep's figure waits for the pause.
const kKeyPauseMs = 300;

type RunAnswer = Extract<FromWorker, { type: "run" }>;
type InsightAnswer = Extract<FromWorker, { type: "insight" }>;

// The model's worker, made from the module and worker script the page carries (a page opened
// from disk may not load a script file).
function startWorker(): Worker {
  const source = $("worker-source").textContent ?? "";
  return new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
}

class Page {
  private system: string;
  private mode: string;
  private chooser!: SystemChooser;
  private values: Record<string, number> = {};
  private rows: SliderRow[] = [];
  private inputs = new Map<string, HTMLInputElement>();
  private runs: SessionRun[] = [];
  private usableRuns = 0;
  private last: RunAnswer | null = null;
  private insight: InsightAnswer | null = null;
  private insightShown = false;
  private linkShown = false; // the banner names a link's problems until the student changes a setting
  private panel = 0; // the panel a narrow screen shows
  private narrow = false;
  // Live runs: one solving, the newest asked for waiting; keys pressed since the last request.
  private nextId = 1;
  private runInFlight = false;
  private runWaiting: { keep: boolean } | null = null;
  private keysSince: number | null = null;
  private keyOfRun = new Map<number, number>();
  private drawnId = 0;
  // Design Insight's sweep, in its own worker made when first needed.
  private sweeper: Worker | null = null;
  private sweepId = 0;
  private sweepRunning = false;
  private target = new TargetStrip({
    worker: () => this.sweepWorker(),
    nextId: () => this.nextId++,
    settings: () => this.settings(),
    mode: () => this.mode,
    use: (vary, value) => this.useTarget(vary, value),
  });
  private checks = new Map<number, (problems: string[]) => void>();
  // What tests and the benchmark read: frames drawn, the last key-to-frame times in ms.
  readonly stats = {
    frames: 0,
    keyToFrame: [] as number[],
    frameMs: [] as number[],
    solveMs: [] as number[],
  };

  constructor(
    private worker: Worker,
    private table: SettingsTable,
    private systems: SystemEntry[],
    private modes: string[],
  ) {
    this.system = systems[0].name;
    this.mode = modes[0];
    worker.onmessage = (e: MessageEvent<FromWorker>) => this.fromRunWorker(e.data);
  }

  async start(): Promise<void> {
    this.buildSelects();
    const problems = await this.readLink(new URLSearchParams(location.search), true);
    this.buildSliders();
    this.showLinkProblems(problems);
    this.wireButtons();
    this.narrow = this.isNarrow();
    new ResizeObserver(() => this.layoutChanged()).observe($("main"));
    window.addEventListener("popstate", () => void this.followAddress());
    this.requestRun(true);
    // A keyboard user starts on the first setting.
    this.inputs.get(this.rows[0].key)?.focus();
  }

  private post(m: ToWorker): void {
    this.worker.postMessage(m);
  }

  private fromRunWorker(m: FromWorker): void {
    if (m.type === "checked") {
      this.checks.get(m.id)?.(m.problems);
      this.checks.delete(m.id);
    } else if (m.type === "run") {
      this.runInFlight = false;
      if (this.runWaiting) this.sendRun(); // the worker solves the next while this one is drawn
      this.drawFrame(m);
    }
  }

  private buildSelects(): void {
    const mode = $("mode") as HTMLSelectElement;
    const system = $("system") as HTMLSelectElement;
    for (const m of this.modes) mode.add(new Option(m, m));
    this.chooser = new SystemChooser(system, this.systems, this.worker);
    // The settings a target may vary, by the table's short names.
    const vary = $("target-vary") as HTMLSelectElement;
    vary.replaceChildren(
      ...targetVaries(this.table[this.system][this.mode]).map((v) => new Option(v, v)),
    );
    mode.addEventListener("change", () => {
      this.mode = mode.value;
      this.target.changed("mode changed");
      this.buildSliders();
      this.settledByStudent();
    });
    system.addEventListener("change", () => {
      // A new system starts from its defaults, as in the window; a pinned column of the old
      // system means nothing on the new one's diagram.
      const old = this.system;
      this.system = system.value;
      this.target.changed("system changed");
      this.values = {};
      this.buildSliders();
      if (this.last?.pinned) {
        this.post({ type: "clearPin" });
        this.note(`Pin cleared: the pinned column was of the ${old}.`);
      }
      this.settledByStudent();
    });
  }

  private note(text: string): void {
    $("note").textContent = text;
  }

  private checkSettings(settings: Settings): Promise<string[]> {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.checks.set(id, resolve);
      this.post({ type: "check", id, settings });
    });
  }

  // Settings from the address: ?system=...&mode=...&R=...&Na=...; the range rules of the batch
  // tool apply, and a value they refuse keeps the default and is named on the page, as are keys
  // the page does not know and keys given twice.
  private async readLink(params: URLSearchParams, fromStart: boolean): Promise<string[]> {
    const problems = fromStart
      ? linkKeyProblems(params, linkKeys(this.table[this.system][this.mode]))
      : [];
    const system = params.get("system");
    const mode = params.get("mode");
    if (system !== null) {
      const found = await this.chooser.find(system);
      if (found !== null && this.table[found]) this.system = found;
      else
        problems.push(
          `system: unknown system "${cutLong(system)}" (use a name from the System list, such as "${this.systems[0].name}")`,
        );
    }
    if (mode !== null) {
      if (this.modes.includes(mode)) this.mode = mode;
      else
        problems.push(
          `mode: unknown mode "${cutLong(mode)}" (use ${this.modes.map((m) => `"${m}"`).join(" or ")})`,
        );
    }
    this.readTargetLink(params, problems);
    const given: Settings = {};
    for (const key of settingKeys(this.table[this.system][this.mode])) {
      const v = params.get(key);
      if (v !== null) given[key] = v;
    }
    if (Object.keys(given).length === 0) return problems;
    // Checked by the core as a cases row: defaults where the link is silent.
    const rows = this.table[this.system][this.mode];
    const row: Settings = { system: this.system, mode: this.mode };
    for (const r of rows) row[r.key] = given[r.key] ?? r.default;
    const refused = new Set<string>();
    for (const p of await this.checkSettings(row)) {
      const m = /^column "([^"]+)"/.exec(p);
      if (m) refused.add(m[1]);
      problems.push(cutLong(p.replace(/^column "([^"]+)": /, "$1: ")));
    }
    for (const r of rows) {
      if (given[r.key] === undefined || refused.has(r.key)) continue;
      let v = Number(String(given[r.key]).trim());
      if (r.whole) v = Math.trunc(v);
      this.values[r.key] = v;
    }
    return problems;
  }

  private readTargetLink(params: URLSearchParams, problems: string[]): void {
    const choose = (id: string, key: string, allowed: string[]) => {
      const v = params.get(key);
      if (v === null) return;
      if (allowed.includes(v)) ($(id) as HTMLSelectElement).value = v;
      else problems.push(`${key}: "${cutLong(v)}" is not one of ${allowed.join(", ")}`);
    };
    choose("target-key", "target", ["xD", "xB"]);
    choose("target-vary", "vary", targetVaries(this.table[this.system][this.mode]));
    const v = params.get("target_value");
    if (v === null) return;
    const n = Number(v.trim());
    if (v.trim() !== "" && n > 0 && n < 1) ($("target-value") as HTMLInputElement).value = v.trim();
    else problems.push(`target_value: "${cutLong(v)}" is not a mole fraction between 0 and 1`);
  }

  private showLinkProblems(problems: string[]): void {
    const box = $("link-problems");
    box.textContent = problems.length
      ? "This link has settings the page cannot use: " + problems.join("; ") + "."
      : "";
    box.hidden = problems.length === 0;
    this.linkShown = problems.length > 0;
  }

  // Back and Forward walk the settled settings.
  private async followAddress(): Promise<void> {
    this.values = {};
    await this.readLink(new URLSearchParams(location.search), false);
    this.buildSliders();
    this.requestRun(false, false);
  }

  private buildSliders(): void {
    ($("mode") as HTMLSelectElement).value = this.mode;
    ($("system") as HTMLSelectElement).value = this.system;
    this.chooser.show(this.system);
    this.rows = this.table[this.system][this.mode];
    const box = $("sliders");
    box.replaceChildren();
    this.inputs.clear();
    for (const row of this.rows) {
      // A value outside the new range goes to its nearest end.
      const v = this.values[row.key] ?? row.default;
      this.values[row.key] = Math.min(row.max, Math.max(row.min, v));
      const wrap = document.createElement("div");
      wrap.className = "slider";
      const id = `slider-${row.key}`;
      wrap.innerHTML =
        `<label for="${id}" class="caption"></label><span class="value" id="value-${row.key}" aria-hidden="true"></span>` +
        `<input type="range" id="${id}" data-key="${row.key}"><span class="low" aria-hidden="true"></span><span class="high" aria-hidden="true"></span>`;
      wrap.querySelector("label")!.textContent = row.caption;
      wrap.querySelector(".low")!.textContent = row.min_text;
      wrap.querySelector(".high")!.textContent = row.max_text;
      const input = wrap.querySelector("input")!;
      input.min = String(row.min);
      input.max = String(row.max);
      input.step = "any";
      input.value = String(this.values[row.key]);
      input.addEventListener("input", () => this.setValue(row, Number(input.value), false));
      input.addEventListener("change", () => this.settledByStudent());
      // The window's keys: steps of the value's precision, ten steps, the ends.
      input.addEventListener("keydown", (e) => {
        const steps: Record<string, number> = {
          ArrowLeft: -1,
          ArrowDown: -1,
          ArrowRight: 1,
          ArrowUp: 1,
          PageUp: 10,
          PageDown: -10,
        };
        let target: number | null = null;
        if (e.key in steps)
          target = (Math.round(this.values[row.key] / row.step) + steps[e.key]) * row.step;
        else if (e.key === "Home") target = row.min;
        else if (e.key === "End") target = row.max;
        if (target === null) return;
        e.preventDefault();
        this.keysSince ??= performance.now();
        this.lastKeyAt = performance.now();
        this.setValue(row, target, true);
      });
      box.appendChild(wrap);
      this.inputs.set(row.key, input);
      this.showValue(row);
    }
    // The sweep offers this mode's settings, in the system's words.
    const sweep = $("sweep-setting") as HTMLSelectElement;
    const chosen = sweep.value || "R";
    sweep.replaceChildren(new Option("none", ""));
    for (const row of this.rows) sweep.add(new Option(row.label, row.key));
    sweep.value = this.rows.some((r) => r.key === chosen) ? chosen : "R";
    this.showSweepRange();
  }

  private showValue(row: SliderRow): void {
    $(`value-${row.key}`).textContent = shownText(row, this.values[row.key]);
    const input = this.inputs.get(row.key)!;
    if (Number(input.value) !== this.values[row.key]) input.value = String(this.values[row.key]);
    input.setAttribute("aria-valuetext", shownText(row, this.values[row.key]));
  }

  private setValue(row: SliderRow, v: number, settled: boolean): void {
    if (!isFinite(v)) return;
    this.dropSweep();
    this.values[row.key] = snapped(row, v);
    this.showValue(row);
    if (settled) this.settledByStudent();
    else this.requestRun(false);
  }

  // A change the student made and let go of: a run to keep, the address and the sweep follow,
  // and a link's complaints no longer apply.
  private settledByStudent(): void {
    if (this.linkShown) this.showLinkProblems([]);
    this.requestRun(true);
  }

  settings(): Settings {
    const s: Settings = { system: this.system, mode: this.mode };
    for (const row of this.rows) s[row.key] = this.values[row.key];
    return s;
  }

  private isNarrow(): boolean {
    const view = this.insightShown ? $("insight-view") : $("explore-view");
    return view.clientWidth < kThreePanelWidth;
  }

  private layoutChanged(): void {
    const narrow = this.isNarrow();
    if (narrow === this.narrow) return;
    this.narrow = narrow;
    this.requestRun(false, false);
    if (this.insightShown) this.requestSweep();
  }

  private shownPanel(): number | null {
    return this.narrow ? this.panel : null;
  }

  // A newer request replaces the one waiting; the worker is never more than one run behind.
  private requestRun(keep: boolean, writeAddress = true): void {
    this.runWaiting = { keep: keep || (this.runWaiting?.keep ?? false) };
    this.addressWanted ||= writeAddress && keep;
    if (!this.runInFlight) this.sendRun();
  }
  private addressWanted = false;
  private addressWritten = false;

  private sendRun(): void {
    const keep = this.runWaiting!.keep;
    this.runWaiting = null;
    const id = this.nextId++;
    if (this.keysSince !== null) this.keyOfRun.set(id, this.keysSince);
    this.keysSince = null;
    this.runInFlight = true;
    this.post({
      type: "run",
      id,
      settings: this.settings(),
      runNumber: this.usableRuns + 1,
      keep,
      panel: this.shownPanel(),
    });
  }

  // The answer goes into the page at once, so its parsing and layout overlap the wait for the
  // display frame; the frame is counted as painted in the first task after that frame.
  private drawFrame(m: RunAnswer): void {
    if (m.id < this.drawnId) return;
    this.drawnId = m.id;
    const drawStart = performance.now();
    this.stats.solveMs.push(m.workMs);
    this.last = m;
    const result = m.result;
    showFigure($("figure"), m.svg);
    $("figure").setAttribute("aria-label", this.describeRun(m));
    const status = $("status");
    status.textContent = result.status ?? result.problems.join("; ");
    status.style.color = result.record?.failed ? kWarningColour : "";
    const warnings = $("warnings");
    if (result.record?.failed) {
      warnings.textContent = result.failure_reason ? result.failure_reason + "." : "";
      warnings.style.color = kWarningColour;
    } else if (result.warnings && result.warnings.length) {
      warnings.textContent = result.warnings.map((w) => w + ".").join("  ");
      warnings.style.color = kWarningColour;
    } else {
      warnings.textContent = "closes";
      warnings.style.color = "";
    }
    if (m.keep) this.keep(m.settings, result);
    this.showPin(!!result.record?.failed, m.pinned);
    this.panelSwitch("explore", m.titles);
    const key = this.keyOfRun.get(m.id);
    this.keyOfRun.delete(m.id);
    const writeAddress = this.addressWanted && m.keep;
    if (writeAddress) this.addressWanted = false;
    // A display frame's callback runs before the browser styles, lays out and paints the frame,
    // so a timeout queued there sees the frame painted. The frame's work is the worker's solve
    // and drawing, the figure's parsing here, and the frame's own styling, layout and paint; from
    // a key, the messages and the wait for the display frame come on top. The address and the
    // sweep follow after the paint.
    const drawMs = performance.now() - drawStart;
    requestAnimationFrame(() => {
      const frameStart = performance.now();
      setTimeout(
        () =>
          this.painted(m, key, writeAddress, m.workMs + drawMs + performance.now() - frameStart),
        0,
      );
    });
  }

  private painted(
    m: RunAnswer,
    key: number | undefined,
    writeAddress: boolean,
    workMs: number,
  ): void {
    const painted = performance.now();
    this.stats.frameMs.push(workMs);
    if (key !== undefined) this.stats.keyToFrame.push(painted - key);
    this.writeLink(writeAddress);
    // The sweep solves the column many times: the insight follows settled settings only.
    if (this.insightShown && m.keep) this.sweepAfterKeys();
    this.drawInsightSoon();
    this.stats.frames++;
    document.body.dataset.frames = String(this.stats.frames);
  }

  private showPin(failed: boolean, pinned: boolean): void {
    const pin = $("pin") as HTMLButtonElement;
    const clear = $("clear-pin") as HTMLButtonElement;
    // Focus leaves a button that is about to be disabled for its neighbour.
    if (pinned === false && document.activeElement === clear) pin.focus();
    pin.disabled = failed;
    clear.disabled = !pinned;
  }

  // The figure in words: the run's system, settings and results.
  private describeRun(m: RunAnswer): string {
    const r = m.result;
    const settings = this.rows
      .map((row) => `${row.label} ${shownText(row, Number(m.settings[row.key]))}`)
      .join(", ");
    const head = `Result figure of ${m.settings.system}, ${m.settings.mode}: ${settings}.`;
    if (!r.record) return head + " " + r.problems.join("; ");
    if (r.record.failed)
      return `${head} Simulation failed: ${r.failure_reason ?? ""}. The tray data table below is empty.`;
    const rec = r.record as Record<string, unknown>;
    const n = (v: unknown) => (typeof v === "number" ? v.toFixed(4) : "none");
    const counted = this.rows.find((row) => row.whole);
    return `${head} xD = ${n(rec.xD)}, xB = ${n(rec.xB)}, ${counted ? this.values[counted.key] : ""} stages. The tray data are in the table below.`;
  }

  // A settled run joins the session's runs (for the CSV and the workbook).
  private keep(settings: Settings, result: RunResult): void {
    const prev = this.runs[this.runs.length - 1];
    if (prev && JSON.stringify(prev.settings) === JSON.stringify(settings)) return;
    const usable = !!result.record && !result.record.failed;
    if (usable) this.usableRuns++;
    this.runs.push({ settings, result, number: usable ? this.usableRuns : null });
    $("run-count").textContent =
      `${this.runs.length} run${this.runs.length === 1 ? "" : "s"} this session`;
    this.showTrayTable(result);
  }

  private showTrayTable(result: RunResult): void {
    const box = $("figure-data");
    const t = result.tables?.trays;
    box.replaceChildren(
      t
        ? tableOf(t, "Trays of the run shown")
        : document.createTextNode("No usable column at these settings."),
    );
  }

  private linkParams(): URLSearchParams {
    const params = new URLSearchParams();
    params.set("system", this.system);
    params.set("mode", this.mode);
    for (const row of this.rows) params.set(row.key, shownText(row, this.values[row.key]));
    params.set("target", ($("target-key") as HTMLSelectElement).value);
    params.set("target_value", ($("target-value") as HTMLInputElement).value);
    params.set("vary", ($("target-vary") as HTMLSelectElement).value);
    return params;
  }

  // A settled change adds a step to the browser's history, so Back returns to the settings before.
  private writeLink(settled: boolean): void {
    const params = this.linkParams();
    const query = "?" + params.toString();
    if (settled && location.search !== query) {
      try {
        // The address the page opened with becomes its first settings, not a step before them.
        if (this.addressWritten) history.pushState(null, "", `${location.pathname}${query}`);
        else history.replaceState(null, "", `${location.pathname}${query}`);
      } catch {
        // Some browsers keep a page opened from disk from changing its address.
      }
    }
    if (settled) this.addressWritten = true;
    ($("link") as HTMLInputElement).value = location.href.split("?")[0] + query;
  }

  private wireButtons(): void {
    $("pin").addEventListener("click", () => {
      this.post({ type: "pin" });
      this.note("");
      this.requestRun(false, false);
    });
    $("clear-pin").addEventListener("click", () => {
      this.post({ type: "clearPin" });
      this.note("");
      this.requestRun(false, false);
    });
    wireTabs(kTabs, (tab) => this.showTab(tab));
    $("sweep-setting").addEventListener("change", () => {
      this.showSweepRange();
      this.requestSweep();
    });
    for (const id of ["sweep-from", "sweep-to", "sweep-points"])
      $(id).addEventListener("change", () => this.requestSweep());
    $("sweep-stop").addEventListener("click", () => this.stopSweep());
    $("target-find").addEventListener("click", () => this.target.find());
    $("target-use").addEventListener("click", () => this.target.use());
    for (const id of ["target-key", "target-value", "target-vary"])
      $(id).addEventListener("change", () => {
        this.target.changed("request changed");
        this.writeLink(true);
      });
    for (const view of ["explore", "insight"]) {
      $(`${view}-panels`).addEventListener("click", (e) => {
        const b = (e.target as HTMLElement).closest("button");
        if (!b) return;
        this.panel = Number(b.dataset.panel);
        if (view === "explore") this.requestRun(false, false);
        else this.requestSweep();
      });
    }
    $("download-svg").addEventListener("click", () => this.downloadSvg());
    $("download-png").addEventListener("click", () => void this.downloadPng());
    $("download-pdf").addEventListener("click", () => void this.downloadPdf());
    $("download-csv").addEventListener("click", () => this.downloadCsv());
    $("download-xlsx").addEventListener("click", () => this.downloadXlsx());
    $("download-sweep-csv").addEventListener("click", () => this.downloadSweepCsv());
  }

  // The panel switch of a narrow screen: one button per panel, the shown one pressed.
  private panelSwitch(view: string, titles: string[]): void {
    showPanelSwitch($(`${view}-panels`), this.narrow ? titles : [], this.panel);
  }

  private showTab(tab: string): void {
    this.insightShown = tab === "insight";
    $("explore-view").hidden = this.insightShown;
    $("insight-view").hidden = !this.insightShown;
    selectTab(kTabs, tab);
    this.narrow = this.isNarrow();
    if (this.insightShown) this.requestSweep();
    else this.requestRun(false, false);
  }

  // ---- Design Insight ----

  private sweepWorker(): Worker {
    if (!this.sweeper) {
      this.sweeper = startWorker();
      this.sweeper.onmessage = (e: MessageEvent<FromWorker>) => this.fromSweeper(e.data);
    }
    return this.sweeper;
  }

  // The value a target search found goes onto its slider, rounded as its entry holds it, and
  // the run follows.
  private useTarget(vary: string, entryValue: number): void {
    const row = this.rows.find((x) => x.short_name === vary);
    if (!row) return;
    this.values[row.key] = Math.min(row.max, Math.max(row.min, entryValue));
    this.showValue(row);
    this.settledByStudent();
  }

  private sweptRow(): SliderRow | undefined {
    const key = ($("sweep-setting") as HTMLSelectElement).value;
    return this.rows.find((r) => r.key === key);
  }

  // The sweep's range starts as the setting's whole range.
  private showSweepRange(): void {
    const row = this.sweptRow();
    for (const [id, v] of [
      ["sweep-from", row?.min],
      ["sweep-to", row?.max],
    ] as const) {
      const input = $(id) as HTMLInputElement;
      input.disabled = !row;
      if (row) {
        input.min = String(row.min);
        input.max = String(row.max);
        input.step = String(row.step);
        input.value = shownText(row, v!);
      }
    }
  }

  private requestSweep(): void {
    const row = this.sweptRow();
    const from = Number(($("sweep-from") as HTMLInputElement).value);
    const to = Number(($("sweep-to") as HTMLInputElement).value);
    const points = Math.round(Number(($("sweep-points") as HTMLInputElement).value));
    this.sweepId = this.nextId++;
    this.sweepRunning = true;
    this.sweepWorker().postMessage({
      type: "sweep",
      id: this.sweepId,
      settings: this.settings(),
      key: row?.key ?? "",
      from: row ? from : 1,
      to: row ? to : 0,
      points: Math.min(201, Math.max(2, isFinite(points) ? points : 21)),
      panel: this.shownPanel(),
    } satisfies ToWorker);
    this.showProgress(0, 0);
  }

  // A sweep of settings the student has just left is of no use: its worker stops at once rather
  // than share the processor with the new run, and a new sweep follows the settled change.
  private dropSweep(): void {
    if (!this.sweepRunning) return;
    this.sweeper?.postMessage({ type: "stop", id: this.sweepId } satisfies ToWorker);
    this.sweepId = this.nextId++;
    this.sweepRunning = false;
    this.showProgress(0, 0);
  }

  // A new sweep once the keys pause: while they fall, each would start one only to drop it.
  private sweepTimer: number | null = null;
  private sweepAfterKeys(): void {
    if (this.sweepTimer !== null) clearTimeout(this.sweepTimer);
    const wait = kKeyPauseMs - (performance.now() - this.lastKeyAt);
    if (wait <= 0) {
      this.sweepTimer = null;
      this.requestSweep();
      return;
    }
    this.sweepTimer = window.setTimeout(() => this.sweepAfterKeys(), wait);
  }

  private stopSweep(): void {
    if (this.sweepRunning)
      this.sweeper?.postMessage({ type: "stop", id: this.sweepId } satisfies ToWorker);
  }

  private showProgress(done: number, total: number): void {
    const bar = $("sweep-progress") as HTMLProgressElement;
    bar.max = Math.max(total, 1);
    bar.value = done;
    ($("sweep-stop") as HTMLButtonElement).disabled = !this.sweepRunning;
    $("sweep-state").textContent = this.sweepRunning
      ? total
        ? `Sweep: ${done} of ${total} points`
        : "Sweep starting"
      : "";
  }

  private fromSweeper(m: FromWorker): void {
    if (m.type === "target") {
      if (this.target.answers(m.id)) this.target.show(m);
      return;
    }
    if ((m.type === "progress" || m.type === "insight") && m.id !== this.sweepId) return;
    if (m.type === "progress") {
      this.showProgress(m.done, m.total);
    } else if (m.type === "insight") {
      if (m.finished) this.sweepRunning = false;
      this.insight = m;
      this.showProgress(m.done, m.total);
      if (m.stopped)
        $("sweep-state").textContent = `Sweep stopped after ${m.done} of ${m.total} points`;
      this.insightToDraw = m;
      this.drawInsightSoon();
    }
  }

  // The sweep's figure is drawn in a display frame of its own, and never while a live run is
  // on its way: a key's frame comes first.
  // While keys fall the sweep restarts with each, so its figure waits until they pause.
  private insightToDraw: InsightAnswer | null = null;
  private insightDrawWanted = false;
  private lastKeyAt = -Infinity;
  private drawInsightSoon(): void {
    if (this.insightDrawWanted || !this.insightToDraw) return;
    const sinceKey = performance.now() - this.lastKeyAt;
    if (sinceKey < kKeyPauseMs) {
      this.insightDrawWanted = true;
      setTimeout(() => {
        this.insightDrawWanted = false;
        this.drawInsightSoon();
      }, kKeyPauseMs - sinceKey);
      return;
    }
    this.insightDrawWanted = true;
    requestAnimationFrame(() => {
      this.insightDrawWanted = false;
      if (this.runInFlight || this.runWaiting) return; // the run's frame asks again
      const m = this.insightToDraw;
      this.insightToDraw = null;
      if (m && m.id === this.sweepId) this.drawInsight(m);
    });
  }

  private drawInsight(m: InsightAnswer): void {
    const r: InsightResult = m.result;
    if (!m.svg) {
      $("insight-table").replaceChildren();
      return;
    }
    showFigure($("insight-figure"), m.svg);
    this.panelSwitch("insight", m.titles);
    // The rows as the window shows them, from the core.
    const rows = r.rows ?? [];
    const swept = this.sweptRow();
    const sweepText =
      swept && r.sweep
        ? `; a sweep of ${swept.caption} over ${r.sweep_from} to ${r.sweep_to}, ${r.sweep.length} points solved`
        : "";
    const limitsText = r.limits
      ? rows
          .slice(2)
          .map(([a, b]) => `${a} ${b}`)
          .join(", ")
      : r.failure_reason || "no usable column at these settings";
    $("insight-figure").setAttribute(
      "aria-label",
      `Design Insight figure of the ${this.system}: the phase diagram, the column limits (${limitsText})${sweepText}.`,
    );
    $("sweep-data").replaceChildren(sweepTable(r, swept));
    showInsightRows($("insight-table"), rows);
  }

  // ---- Downloads ----

  // The figure of the tab shown, whole, whatever part a narrow screen shows.
  private currentSvg(): string {
    const shown = this.insightShown ? this.insight : this.last;
    return (shown?.fullSvg || shown?.svg) ?? "";
  }

  private figureName(ext: string): string {
    return this.insightShown ? `Velmora_Design_Insight.${ext}` : `Velmora_Graph.${ext}`;
  }

  private downloadSvg(): void {
    saveFile(this.figureName("svg"), "image/svg+xml", this.currentSvg());
  }

  private async downloadPng(): Promise<void> {
    saveFile(this.figureName("png"), "image/png", await pngOfSvg(this.currentSvg()));
  }

  private async downloadPdf(): Promise<void> {
    saveFile(this.figureName("pdf"), "application/pdf", await pdfOfSvg(this.currentSvg()));
  }

  private downloadSweepCsv(): void {
    const r = this.insight?.result;
    const row = this.sweptRow();
    if (!r?.sweep_csv || !row) {
      this.note("No sweep to save: choose a setting to sweep.");
      return;
    }
    saveFile(`Velmora_Sweep_${row.key}.csv`, "text/csv", r.sweep_csv);
  }

  private downloadCsv(): void {
    saveFile("Velmora_Runs.csv", "text/csv", runsCsv(this.runs, settingKeys(this.rows)));
  }

  // One block per usable run, as the core lays it out for the desktop program's workbook.
  private downloadXlsx(): void {
    if (!this.runs.some((r) => r.number !== null)) {
      this.note("No workbook saved: no run of this session has a usable column.");
      return;
    }
    this.note("");
    saveFile(
      "Velmora_Results.xlsx",
      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
      runsWorkbook(this.runs),
    );
  }
}

declare global {
  interface Window {
    velmora?: Page;
  }
}

// The model loads in its worker; the page is built from the settings table it sends.
const worker = startWorker();
worker.onmessage = (e: MessageEvent<FromWorker>) => {
  const m = e.data;
  if (m.type === "failed") {
    $("status").textContent = "The column model could not be loaded: " + m.message;
  } else if (m.type === "ready") {
    const page = new Page(worker, m.table, m.systems, m.modes);
    window.velmora = page;
    void page.start().then(() => {
      document.body.dataset.ready = "1";
    });
  }
};
worker.onerror = (e) => {
  $("status").textContent = "The column model could not be loaded: " + e.message;
};
