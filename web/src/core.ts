// The column model compiled to WebAssembly, with the types of what it gives. Every number comes
// from the same C++ as the desktop program and the batch tool.
import type { Figure, FigureMarks } from "./figure_svg";

// One row of the C++ settings table for a system and mode: every name and precision the page
// shows comes from here.
export interface SliderRow {
  index: number; // the row's place in the table, the cases file's column order
  key: string; // the cases file's column: F_Lh, zF, TF, RP, R, Qreb_eff_set, Na
  short_name: string; // "RP": in lists of settings and a target's "vary"
  label: string; // the caption with the system's MVC: "Feed EtOH mole fraction"
  caption: string; // the label and the range: "Feed Rate (15-100 L/h)"
  group: "feed" | "column";
  unit: string;
  unit_joined: boolean;
  workbook_label: string;
  min: number;
  max: number;
  min_text: string;
  max_text: string;
  step: number;
  decimals: number; // what a typed value keeps
  step_decimals: number; // what a shown value keeps at least
  result_decimals: number; // a value worked out for the setting
  whole: boolean; // counted: the integer part of what is entered
  target_vary: number | null; // its place among the settings a target may vary
  default: number;
}

// One row of the C++ mode table.
export interface ModeRow {
  name: string; // "Lab Simulation"
  short_name: string; // "Lab"
  design: boolean;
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
  [name: string]: {
    column_labels: string[];
    row_labels: string[];
    rows: (number | string | null)[][];
  };
}

// A run's block of the results workbook as the core lays it out, columns from its first.
export interface RunBlock {
  cells: [number, number, number | string | null][];
  widths: [number, number][];
  block_columns: number;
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
  block?: RunBlock; // the run's block of the results workbook
  pinned_label?: string;
}

export interface InsightResult {
  problems: string[];
  figure?: Figure;
  limits?: Record<string, unknown> | null;
  failure_reason?: string;
  phase?: {
    boiling_points: [number, number];
    azeotrope: { x: number; T: number } | null;
    azeotrope_note: string;
  };
  sweep?: {
    value: number;
    failed: boolean;
    closed: boolean;
    xD: number | null;
    xB: number | null;
    R_min: number | null;
  }[];
  sweep_from?: number;
  sweep_to?: number;
  sweep_csv?: string; // the desktop program's sweep CSV of the points solved
  rows?: [string, string][]; // the table beside the figure, as the window shows it
}

export interface TargetOutcome {
  problems: string[];
  done?: boolean;
  target?: {
    key: string;
    value: number;
    vary: string;
    found: number | null;
    reason: string | null;
    evaluations: number;
  };
  points?: { value: number; usable: boolean; target: number | null; meets: boolean }[];
  record?: RunRecord; // the run at the value found
  entry_value?: number;
  found_text?: string; // "R = 2.345678", as the window writes it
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
    insightBegin(
      settings: string,
      sweepKey: string,
      from: number,
      to: number,
      points: number,
    ): string;
    insightStep(): boolean;
    insightResult(): string;
    targetBegin(settings: string, key: string, value: number, vary: string): string;
    targetStep(): boolean;
    targetResult(): string;
  };
  axisTicks(lo: number, hi: number, n: number, whole: boolean): string;
  figureMarks(description: string, panel: number): string;
  settingsTable(): string;
  systems(): string;
  modes(): string;
  findSystem(name: string): string;
}

export class Core {
  private explorer;
  readonly table: SettingsTable;
  readonly systems: SystemEntry[];
  readonly modeTable: ModeRow[];
  readonly modes: string[];

  constructor(private bound: Bound) {
    this.explorer = new bound.Explorer();
    this.table = JSON.parse(bound.settingsTable());
    this.systems = JSON.parse(bound.systems());
    this.modeTable = JSON.parse(bound.modes());
    this.modes = this.modeTable.map((m) => m.name);
  }

  run(settings: Settings, runNumber: number): RunResult {
    return JSON.parse(this.explorer.run(JSON.stringify(settings), runNumber));
  }
  // The whole Design Insight figure at once; a sweep over the setting's range unless from <= to.
  insight(settings: Settings, sweepKey: string, points: number, from = 1, to = 0): InsightResult {
    return JSON.parse(this.explorer.insight(JSON.stringify(settings), sweepKey, from, to, points));
  }
  // The same one sweep point at a time: the sweep's values (or problems), then a step per point.
  insightBegin(
    settings: Settings,
    sweepKey: string,
    from: number,
    to: number,
    points: number,
  ): { problems: string[]; points?: number[] } {
    return JSON.parse(
      this.explorer.insightBegin(JSON.stringify(settings), sweepKey, from, to, points),
    );
  }
  insightStep(): boolean {
    return this.explorer.insightStep();
  }
  insightResult(): InsightResult {
    return JSON.parse(this.explorer.insightResult());
  }
  // Design to a target, one forward run per step.
  targetBegin(
    settings: Settings,
    key: string,
    value: number,
    vary: string,
  ): { problems: string[]; scan?: number } {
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
  // The figure laid out by the plotting layer, ready to draw: the whole of it, or one panel
  // alone (for a narrow screen).
  figureMarks(fig: Figure, panel: number | null): FigureMarks {
    return JSON.parse(this.bound.figureMarks(JSON.stringify(fig), panel ?? -1)) as FigureMarks;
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
