// The Target strip: a search for the cheapest value of one setting that meets a wanted product,
// run in the sweep's worker one forward run at a time, and its value put onto the slider.
import type { Settings, TargetOutcome } from "./core";
import { $, kWarningColour } from "./dom";
import type { FromWorker, ToWorker } from "./protocol";

// What the strip needs of the page.
export interface TargetHost {
  worker(): Worker;
  nextId(): number;
  settings(): Settings;
  mode(): string;
  use(vary: string, entryValue: number): void;
}

export class TargetStrip {
  private targetId = 0;
  private targetRunning = false;
  private found: TargetOutcome | null = null;

  constructor(private host: TargetHost) {}

  // Whether an answer of the worker is this strip's search.
  answers(id: number): boolean {
    return id === this.targetId;
  }

  // Find: a search of the varied setting under the sliders' other settings; Stop ends it.
  find(): void {
    if (this.targetRunning) {
      this.host.worker().postMessage({ type: "stop", id: this.targetId } satisfies ToWorker);
      return;
    }
    const value = Number(($("target-value") as HTMLInputElement).value);
    const status = $("target-status");
    status.style.color = "";
    if (!(value > 0 && value < 1)) {
      status.textContent = "Value must be a mole fraction between 0 and 1.";
      status.style.color = kWarningColour;
      return;
    }
    this.targetId = this.host.nextId();
    this.targetRunning = true;
    this.found = null;
    ($("target-use") as HTMLButtonElement).disabled = true;
    $("target-find").textContent = "Stop";
    $("target-outcome").textContent = "";
    const vary = ($("target-vary") as HTMLSelectElement).value;
    status.textContent = `Searching ${vary} (${this.host.mode()})\u2026`;
    this.host.worker().postMessage({
      type: "target",
      id: this.targetId,
      settings: this.host.settings(),
      key: ($("target-key") as HTMLSelectElement).value,
      value,
      vary,
    } satisfies ToWorker);
  }

  // The search's settings changed under it: a search under way stops, a value found no longer holds.
  changed(why: string): void {
    if (this.targetRunning) {
      this.host.worker().postMessage({ type: "stop", id: this.targetId } satisfies ToWorker);
      this.targetId = this.host.nextId(); // its answers are no longer wanted
      this.targetRunning = false;
      $("target-find").textContent = "Find";
      $("target-status").textContent = `Search stopped: ${why}.`;
    } else if (this.found) {
      $("target-status").textContent = `The ${why}: find again.`;
    }
    this.found = null;
    ($("target-use") as HTMLButtonElement).disabled = true;
  }

  show(m: Extract<FromWorker, { type: "target" }>): void {
    const r = m.result;
    const status = $("target-status");
    status.style.color = "";
    if (r.problems.length) {
      status.textContent = r.problems.join("; ") + ".";
      status.style.color = kWarningColour;
    } else if (!m.finished) {
      status.textContent = `Searching ${r.target?.vary}: ${r.target?.evaluations} runs\u2026`;
    } else if (m.stopped) {
      status.textContent = `Search stopped after ${r.target?.evaluations} runs.`;
    } else {
      status.textContent = `${r.target?.found !== null ? "Found" : "Searched"} in ${r.target?.evaluations} runs.`;
    }
    if (!m.finished) return;
    this.targetRunning = false;
    $("target-find").textContent = "Find";
    const t = r.target;
    if (!t || m.stopped || r.problems.length) return;
    const outcome = $("target-outcome");
    if (t.found !== null && r.record) {
      this.found = r;
      const rec = r.record as Record<string, unknown>;
      const n = (v: unknown, d: number) => (typeof v === "number" ? v.toFixed(d) : "none");
      const value = r.found_text ?? `${t.vary} = ${t.found}`;
      outcome.textContent = `${value}: xD = ${n(rec.xD, 4)}, xB = ${n(rec.xB, 4)}, Qc = ${n(rec.Qc, 2)} kW, Qr = ${n(rec.Qr, 2)} kW, closure: ${rec.closure}`;
      outcome.style.color = "";
      ($("target-use") as HTMLButtonElement).disabled = false;
    } else {
      outcome.textContent = `No value meets it: ${t.reason}.`;
      outcome.style.color = kWarningColour;
    }
  }

  // The value found goes onto its slider.
  use(): void {
    const r = this.found;
    if (!r || r.entry_value === undefined || !r.target) return;
    this.host.use(r.target.vary, r.entry_value);
  }
}
