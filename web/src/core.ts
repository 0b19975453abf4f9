// The column model compiled to WebAssembly, with the types of what it gives. Every number comes
// from the same C++ as the desktop program and the batch tool.
import type { Figure } from "./figure_svg";

export interface SliderRow {
  key: string; // the cases file's column: F_Lh, zF, TF, RP, R, Qreb_eff_set, Na
  caption: string;
  min: number;
  max: number;
  min_text: string;
  max_text: string;
  step: number;
  decimals: number;
  default: number;
}

// A system as the page lists it: its name, its component 1's short name, and the names a search
// finds it by (its components', their CAS numbers), one to a line.
export interface SystemEntry {
  name: string;
  mvc: string;
  keys: string;
}

// system -> mode -> sliders in the page's order
export type SettingsTable = Record<string, Record<string, SliderRow[]>>;

export interface Tables {
  [name: string]: { column_labels: string[]; row_labels: string[]; rows: (number | string | null)[][] };
}

export interface RunRecord {
  run: number | null;
  system: string;
  mode: string;
  settings: Record<string, number>;
  failed: boolean;
  closure: string;
  warnings: string[];
  [key: string]: unknown;
}

export interface RunResult {
  problems: string[];
  record?: RunRecord;
  failure_reason?: string;
  status?: string;
  warnings?: string[];
  figure?: Figure;
  tables?: Tables;
  pinned_label?: string;
}

export interface InsightResult {
  problems: string[];
  figure?: Figure;
  limits?: Record<string, unknown> | null;
  failure_reason?: string;
  phase?: { boiling_points: [number, number]; azeotrope: { x: number; T: number } | null; azeotrope_note: string };
  sweep?: { value: number; failed: boolean; closed: boolean; xD: number | null; xB: number | null; R_min: number | null }[];
  sweep_from?: number;
  sweep_to?: number;
  sweep_csv?: string; // the desktop program's sweep CSV of the points solved
}

export interface TargetOutcome {
  problems: string[];
  done?: boolean;
  target?: { key: string; value: number; vary: string; found: number | null; reason: string | null; evaluations: number };
  points?: { value: number; usable: boolean; target: number | null; meets: boolean }[];
  record?: RunRecord; // the run at the value found
  entry_value?: number;
}

export interface Tick {
  value: number;
  label: string;
}

export type Settings = Record<string, string | number>;

interface Bound {
  Explorer: new () => {
    run(settings: string, runNumber: number): string;
    pin(): boolean;
    clearPin(): void;
    pinned(): boolean;
    insight(settings: string, sweepKey: string, from: number, to: number, points: number): string;
    insightBegin(settings: string, sweepKey: string, from: number, to: number, points: number): string;
    insightStep(): boolean;
    insightResult(): string;
    targetBegin(settings: string, key: string, value: number, vary: string): string;
    targetStep(): boolean;
    targetResult(): string;
  };
  axisTicks(lo: number, hi: number, n: number, whole: boolean): string;
  settingsTable(): string;
  systems(): string;
  modes(): string;
  findSystem(name: string): string;
}

export class Core {
  private explorer;
  private tickCache = new Map<string, Tick[]>();
  readonly table: SettingsTable;
  readonly systems: SystemEntry[];
  readonly modes: string[];

  constructor(private bound: Bound) {
    this.explorer = new bound.Explorer();
    this.table = JSON.parse(bound.settingsTable());
    this.systems = JSON.parse(bound.systems());
    this.modes = JSON.parse(bound.modes());
  }

  run(settings: Settings, runNumber: number): RunResult {
    return JSON.parse(this.explorer.run(JSON.stringify(settings), runNumber));
  }
  // The whole Design Insight figure at once; a sweep over the setting's range unless from <= to.
  insight(settings: Settings, sweepKey: string, points: number, from = 1, to = 0): InsightResult {
    return JSON.parse(this.explorer.insight(JSON.stringify(settings), sweepKey, from, to, points));
  }
  // The same one sweep point at a time: the sweep's values (or problems), then a step per point.
  insightBegin(settings: Settings, sweepKey: string, from: number, to: number, points: number): { problems: string[]; points?: number[] } {
    return JSON.parse(this.explorer.insightBegin(JSON.stringify(settings), sweepKey, from, to, points));
  }
  insightStep(): boolean {
    return this.explorer.insightStep();
  }
  insightResult(): InsightResult {
    return JSON.parse(this.explorer.insightResult());
  }
  // Design to a target, one forward run per step.
  targetBegin(settings: Settings, key: string, value: number, vary: string): { problems: string[]; scan?: number } {
    return JSON.parse(this.explorer.targetBegin(JSON.stringify(settings), key, value, vary));
  }
  targetStep(): boolean {
    return this.explorer.targetStep();
  }
  targetResult(): TargetOutcome {
    return JSON.parse(this.explorer.targetResult());
  }
  // The name of the system a text names in any accepted form, or null.
  findSystem(name: string): string | null {
    const found = this.bound.findSystem(name);
    return found === "" ? null : found;
  }
  pin(): boolean {
    return this.explorer.pin();
  }
  clearPin(): void {
    this.explorer.clearPin();
  }
  pinned(): boolean {
    return this.explorer.pinned();
  }
  axisTicks(lo: number, hi: number, n: number, whole: boolean): Tick[] {
    const key = `${lo}|${hi}|${n}|${whole}`;
    let ticks = this.tickCache.get(key);
    if (!ticks) {
      ticks = JSON.parse(this.bound.axisTicks(lo, hi, n, whole)) as Tick[];
      this.tickCache.set(key, ticks);
    }
    return ticks;
  }
}

declare global {
  // Set by the embedded module (velmora_core.js, built with MODULARIZE).
  // eslint-disable-next-line no-var
  var createVelmoraCore: () => Promise<Bound>;
}

export async function loadCore(): Promise<Core> {
  return new Core(await globalThis.createVelmoraCore());
}
