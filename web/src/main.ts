// The browser page: mode and system, a slider per setting, the result figure redrawn live, the
// results line, Pin/Clear Pin, the Design Insight tab, downloads and shareable links.
import { loadCore, type Core, type RunResult, type Settings, type SliderRow, type Tables } from "./core";
import { figureSvg } from "./figure_svg";
import { Sheet, workbookBytes } from "./xlsx";

const kNumberKeys = ["F_Lh", "zF", "TF", "R", "Na", "RP", "Qreb_eff_set"];
const kWarningColour = "#C00000";

interface SessionRun {
  settings: Settings;
  result: RunResult;
  number: number | null; // the run's number among the usable ones
}

function $(id: string): HTMLElement {
  return document.getElementById(id)!;
}

// The value as its slider shows it: the step's decimals, or every digit of a value given with
// more (from a link).
// A slider step changes the curves and a few labels; the rest of the figure stays as drawn. Only
// the elements that differ are replaced, so the browser keeps the laid-out text of the others
// (shaping the figure's labels again is most of a frame's drawing time).
function showFigure(host: HTMLElement, markup: string): void {
  const parsed = document.createElement("template");
  parsed.innerHTML = markup;
  const next = parsed.content.firstElementChild;
  const shown = host.firstElementChild;
  const sameFrame =
    next !== null &&
    shown !== null &&
    shown.tagName === next.tagName &&
    shown.children.length === next.children.length &&
    shown.attributes.length === next.attributes.length &&
    [...next.attributes].every((a) => shown.getAttribute(a.name) === a.value);
  if (!sameFrame) {
    host.replaceChildren(parsed.content);
    return;
  }
  const before = [...shown.children];
  const after = [...next.children];
  after.forEach((element, i) => {
    if (!before[i].isEqualNode(element)) before[i].replaceWith(element);
  });
}

function shownText(row: SliderRow, v: number): string {
  const fixed = v.toFixed(row.decimals);
  return Number(fixed) === v ? fixed : String(v);
}

function snapped(row: SliderRow, v: number): number {
  const s = Number((Math.round(v / row.step) * row.step).toFixed(row.decimals));
  return Math.min(row.max, Math.max(row.min, s));
}

class Page {
  private system: string;
  private mode: string;
  private values: Record<string, number> = {};
  private rows: SliderRow[] = [];
  private inputs = new Map<string, HTMLInputElement>();
  private frameWanted = false;
  private keyTime: number | null = null;
  private runs: SessionRun[] = [];
  private usableRuns = 0;
  private last: RunResult | null = null;
  private lastSettings: Settings | null = null;
  private commitWanted = false;
  private insightShown = false;
  // What tests and the benchmark read: frames drawn, the last key-to-frame times in ms.
  readonly stats = { frames: 0, keyToFrame: [] as number[], frameMs: [] as number[], solveMs: [] as number[] };

  constructor(private core: Core) {
    this.system = core.systems[0].name;
    this.mode = core.modes[0];
    this.buildSelects();
    const problems = this.readLink();
    this.buildSliders();
    this.showLinkProblems(problems);
    this.wireButtons();
    this.commitWanted = true;
    this.requestFrame();
  }

  private buildSelects(): void {
    const mode = $("mode") as HTMLSelectElement;
    const system = $("system") as HTMLSelectElement;
    for (const m of this.core.modes) mode.add(new Option(m, m));
    for (const s of this.core.systems) system.add(new Option(s.name, s.name));
    mode.addEventListener("change", () => {
      this.mode = mode.value;
      this.buildSliders();
      this.commitWanted = true;
      this.requestFrame();
    });
    system.addEventListener("change", () => {
      // A new system starts from its defaults, as in the window.
      this.system = system.value;
      this.values = {};
      this.buildSliders();
      this.commitWanted = true;
      this.requestFrame();
    });
  }

  // Settings from the address: ?system=...&mode=...&R=...&Na=...; the range rules of the batch
  // tool apply, and a value they refuse keeps the default and is named on the page.
  private readLink(): string[] {
    const params = new URLSearchParams(location.search);
    const problems: string[] = [];
    const system = params.get("system");
    const mode = params.get("mode");
    if (system !== null) {
      if (this.core.table[system]) this.system = system;
      else problems.push(`system: unknown system "${system}" (use ${this.core.systems.map((s) => `"${s.name}"`).join(" or ")})`);
    }
    if (mode !== null) {
      if (this.core.modes.includes(mode)) this.mode = mode;
      else problems.push(`mode: unknown mode "${mode}" (use ${this.core.modes.map((m) => `"${m}"`).join(" or ")})`);
    }
    const given: Settings = {};
    for (const key of kNumberKeys) {
      const v = params.get(key);
      if (v !== null) given[key] = v;
    }
    if (Object.keys(given).length === 0) return problems;
    // Checked by the core as a cases row: defaults where the link is silent.
    const rows = this.core.table[this.system][this.mode];
    const row: Settings = { system: this.system, mode: this.mode };
    for (const r of rows) row[r.key] = given[r.key] ?? r.default;
    const checked = this.core.run(row, 0);
    const refused = new Set<string>();
    for (const p of checked.problems) {
      const m = /^column "([^"]+)"/.exec(p);
      if (m) refused.add(m[1]);
      problems.push(p.replace(/^column "([^"]+)": /, "$1: "));
    }
    for (const r of rows) {
      if (given[r.key] === undefined || refused.has(r.key)) continue;
      let v = Number(String(given[r.key]).trim());
      if (r.key === "Na") v = Math.trunc(v);
      this.values[r.key] = v;
    }
    return problems;
  }

  private showLinkProblems(problems: string[]): void {
    const box = $("link-problems");
    box.textContent = problems.length ? "This link has settings the page cannot use: " + problems.join("; ") + "." : "";
    box.hidden = problems.length === 0;
  }

  private buildSliders(): void {
    ($("mode") as HTMLSelectElement).value = this.mode;
    ($("system") as HTMLSelectElement).value = this.system;
    this.rows = this.core.table[this.system][this.mode];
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
        `<label for="${id}" class="caption"></label><span class="value" id="value-${row.key}"></span>` +
        `<input type="range" id="${id}" data-key="${row.key}"><span class="low"></span><span class="high"></span>`;
      wrap.querySelector("label")!.textContent = row.caption;
      wrap.querySelector(".low")!.textContent = row.min_text;
      wrap.querySelector(".high")!.textContent = row.max_text;
      const input = wrap.querySelector("input")!;
      input.min = String(row.min);
      input.max = String(row.max);
      input.step = "any";
      input.value = String(this.values[row.key]);
      input.addEventListener("input", () => this.setValue(row, Number(input.value)));
      input.addEventListener("change", () => {
        this.commitWanted = true;
        this.requestFrame();
      });
      // The window's keys: steps of the value's precision, ten steps, the ends.
      input.addEventListener("keydown", (e) => {
        const steps: Record<string, number> = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1, PageUp: 10, PageDown: -10 };
        let target: number | null = null;
        if (e.key in steps) target = (Math.round(this.values[row.key] / row.step) + steps[e.key]) * row.step;
        else if (e.key === "Home") target = row.min;
        else if (e.key === "End") target = row.max;
        if (target === null) return;
        e.preventDefault();
        this.keyTime = performance.now();
        this.commitWanted = true;
        this.setValue(row, target);
      });
      box.appendChild(wrap);
      this.inputs.set(row.key, input);
      this.showValue(row);
    }
  }

  private showValue(row: SliderRow): void {
    $(`value-${row.key}`).textContent = shownText(row, this.values[row.key]);
    const input = this.inputs.get(row.key)!;
    if (Number(input.value) !== this.values[row.key]) input.value = String(this.values[row.key]);
  }

  private setValue(row: SliderRow, v: number): void {
    if (!isFinite(v)) return;
    this.values[row.key] = snapped(row, v);
    this.showValue(row);
    this.requestFrame();
  }

  settings(): Settings {
    const s: Settings = { system: this.system, mode: this.mode };
    for (const row of this.rows) s[row.key] = this.values[row.key];
    return s;
  }

  // At most one frame per display frame: moves in between are drawn together.
  private requestFrame(): void {
    if (this.frameWanted) return;
    this.frameWanted = true;
    requestAnimationFrame(() => {
      this.frameWanted = false;
      this.drawFrame();
    });
  }

  private drawFrame(): void {
    const frameStart = performance.now();
    const settings = this.settings();
    const t0 = performance.now();
    const result = this.core.run(settings, this.usableRuns + 1);
    this.stats.solveMs.push(performance.now() - t0);
    this.last = result;
    this.lastSettings = settings;
    showFigure($("figure"), figureSvg(this.core, result.figure!));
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
    const settled = this.commitWanted;
    if (settled) {
      this.commitWanted = false;
      this.keep(settings, result);
    }
    ($("pin") as HTMLButtonElement).disabled = !!result.record?.failed;
    ($("clear-pin") as HTMLButtonElement).disabled = !this.core.pinned();
    // The sweep solves the column many times: the insight follows settled settings only.
    if (this.insightShown && settled) this.drawInsight();
    // This runs inside the display frame's callback, so the browser styles, lays out and paints
    // the new figure before any task queued now: the timeout sees the frame painted. The frame's
    // work is solve, drawing and paint; from a key, the wait for the display frame comes first.
    // The address follows after the paint (it is not on screen), then the frame counts as done.
    const key = this.keyTime;
    this.keyTime = null;
    setTimeout(() => {
      const painted = performance.now();
      this.stats.frameMs.push(painted - frameStart);
      if (key !== null) this.stats.keyToFrame.push(painted - key);
      this.writeLink();
      this.stats.frames++;
      document.body.dataset.frames = String(this.stats.frames);
    }, 0);
  }

  // A run the user settled on joins the session's runs (for the CSV and the workbook).
  private keep(settings: Settings, result: RunResult): void {
    const prev = this.runs[this.runs.length - 1];
    if (prev && JSON.stringify(prev.settings) === JSON.stringify(settings)) return;
    const usable = !!result.record && !result.record.failed;
    if (usable) this.usableRuns++;
    this.runs.push({ settings, result, number: usable ? this.usableRuns : null });
    $("run-count").textContent = `${this.runs.length} run${this.runs.length === 1 ? "" : "s"} this session`;
  }

  private writeLink(): void {
    const params = new URLSearchParams();
    params.set("system", this.system);
    params.set("mode", this.mode);
    for (const row of this.rows) params.set(row.key, shownText(row, this.values[row.key]));
    const url = `${location.pathname}?${params.toString()}`;
    try {
      history.replaceState(null, "", url);
    } catch {
      // Some browsers keep a page opened from disk from changing its address.
    }
    ($("link") as HTMLInputElement).value = location.href.split("?")[0] + "?" + params.toString();
  }

  private wireButtons(): void {
    $("pin").addEventListener("click", () => {
      if (this.core.pin()) this.requestFrame();
    });
    $("clear-pin").addEventListener("click", () => {
      this.core.clearPin();
      this.requestFrame();
    });
    for (const tab of ["explore", "insight"]) {
      $(`tab-${tab}`).addEventListener("click", () => this.showTab(tab));
    }
    $("sweep-setting").addEventListener("change", () => this.drawInsight());
    const sweep = $("sweep-setting") as HTMLSelectElement;
    sweep.add(new Option("none", ""));
    for (const row of this.rows) sweep.add(new Option(row.caption.replace(/ \(.*\)$/, ""), row.key));
    sweep.value = "R";
    $("download-svg").addEventListener("click", () => this.downloadSvg());
    $("download-png").addEventListener("click", () => void this.downloadPng());
    $("download-csv").addEventListener("click", () => this.downloadCsv());
    $("download-xlsx").addEventListener("click", () => this.downloadXlsx());
  }

  private showTab(tab: string): void {
    this.insightShown = tab === "insight";
    $("explore-view").hidden = this.insightShown;
    $("insight-view").hidden = !this.insightShown;
    $("tab-explore").classList.toggle("active", !this.insightShown);
    $("tab-insight").classList.toggle("active", this.insightShown);
    if (this.insightShown) this.drawInsight();
  }

  private drawInsight(): void {
    const key = ($("sweep-setting") as HTMLSelectElement).value;
    const r = this.core.insight(this.settings(), key, 21);
    if (!r.figure) return;
    showFigure($("insight-figure"), figureSvg(this.core, r.figure));
    const l = r.limits as Record<string, number | string | null | boolean> | null;
    const fixed = (v: unknown, d: number) => (typeof v === "number" ? v.toFixed(d) : "none");
    const rows: [string, string][] = [
      ["System", this.system],
      ["Azeotrope", r.phase?.azeotrope ? `x = ${r.phase.azeotrope.x.toFixed(3)}, ${r.phase.azeotrope.T.toFixed(2)} \u00b0C` : "none"],
    ];
    if (l) {
      const ratio = l.R_over_R_min;
      rows.push(
        ["R_min", fixed(l.R_min, 4)],
        ["Pinch", l.pinch_kind ? `${l.pinch_kind}, x = ${fixed(l.pinch_x, 4)}` : "none"],
        ["R", String(this.values.R)],
        ["R/R_min", typeof ratio === "number" ? ratio.toFixed(3) : l.R_min === 0 ? "\u221e" : "\u2013"],
        ["N_min", l.degenerate ? "\u2013" : l.N_min === null ? "none" : String(l.N_min)],
        ["Ideal stages at R", l.degenerate ? "\u2013" : l.ideal_stages === null ? "not reached" : String(l.ideal_stages)],
        ["Number of stages", String(this.values.Na)],
        ["Overall efficiency", typeof l.overall_efficiency === "number" ? (100 * l.overall_efficiency).toFixed(1) + " %" : "\u2013"],
      );
    } else {
      rows.push(["Column limits", r.failure_reason ? r.failure_reason + "." : "no usable column at these settings"]);
    }
    const table = $("insight-table");
    table.replaceChildren();
    for (const [name, value] of rows) {
      const tr = document.createElement("tr");
      tr.innerHTML = "<th></th><td></td>";
      tr.cells[0].textContent = name;
      tr.cells[1].textContent = value;
      table.appendChild(tr);
    }
  }

  // ---- Downloads ----

  private save(name: string, type: string, data: BlobPart): void {
    const a = document.createElement("a");
    a.href = URL.createObjectURL(new Blob([data], { type }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  private currentSvg(): string {
    return this.last?.figure ? figureSvg(this.core, this.last.figure) : "";
  }

  private downloadSvg(): void {
    this.save("Velmora_Graph.svg", "image/svg+xml", this.currentSvg());
  }

  private async downloadPng(): Promise<void> {
    const svg = this.currentSvg();
    const img = new Image();
    img.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svg);
    await img.decode();
    // 12 x 6 inches at 150 dpi
    const canvas = document.createElement("canvas");
    canvas.width = 1800;
    canvas.height = 900;
    const ctx = canvas.getContext("2d")!;
    ctx.fillStyle = "#FFFFFF";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
    const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), "image/png"));
    this.save("Velmora_Graph.png", "image/png", blob);
  }

  private downloadCsv(): void {
    const cols = ["system", "mode", ...kNumberKeys, "run", "failed", "closure", "xD", "xB", "D", "B", "Qc", "Qr", "R_min", "failure_reason"];
    const quote = (v: unknown) => {
      const t = v === null || v === undefined ? "" : String(v);
      return /[",\n]/.test(t) ? `"${t.replace(/"/g, '""')}"` : t;
    };
    const lines = [cols.join(",")];
    for (const run of this.runs) {
      const rec = run.result.record ?? ({} as Record<string, unknown>);
      const row = cols.map((c) => {
        if (c in run.settings) return quote(run.settings[c]);
        if (c === "failure_reason") return quote(run.result.failure_reason ?? "");
        return quote(rec[c]);
      });
      lines.push(row.join(","));
    }
    this.save("Velmora_Runs.csv", "text/csv", lines.join("\n") + "\n");
  }

  // One block per usable run, eight columns apart, laid out as the desktop program's workbook.
  private downloadXlsx(): void {
    const sheet = new Sheet();
    const put = (top: number, left: number, t: Tables[string]) => {
      t.column_labels.forEach((l, j) => sheet.set(top, left + 1 + j, l));
      t.row_labels.forEach((l, i) => {
        sheet.set(top + 1 + i, left, l);
        (t.rows[i] ?? []).forEach((v, j) => sheet.set(top + 1 + i, left + 1 + j, v));
      });
    };
    const below = (top: number, t: Tables[string]) => top + 1 + t.row_labels.length + 1;
    const width = (ts: Tables[string][]) => Math.max(...ts.flatMap((t) => t.row_labels.map((l) => l.length))) + 2;
    for (const run of this.runs) {
      const t = run.result.tables;
      if (!t || run.number === null) continue;
      const s = 8 * (run.number - 1);
      put(0, s, t.trays);
      const info = below(0, t.trays);
      put(info, s, t.run_info);
      put(below(info, t.run_info), s, t.column_settings);
      put(0, s + 4, t.enriching);
      const strip = below(0, t.enriching);
      put(strip, s + 4, t.stripping);
      put(below(strip, t.stripping), s + 4, t.column_design);
      sheet.setWidth(s, width([t.trays, t.run_info, t.column_settings]));
      sheet.setWidth(s + 4, width([t.enriching, t.stripping, t.column_design]));
    }
    this.save("Velmora_Results.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", workbookBytes("Result", sheet) as Uint8Array<ArrayBuffer>);
  }
}

declare global {
  interface Window {
    velmora?: Page;
  }
}

loadCore().then(
  (core) => {
    window.velmora = new Page(core);
    document.body.dataset.ready = "1";
  },
  (e) => {
    $("status").textContent = "The column model could not be loaded: " + String(e);
  },
);
