// What the page and the model's worker say to each other. Every request that draws carries an id;
// the page draws only the answer to its newest one.
import type {
  InsightResult,
  RunResult,
  Settings,
  SettingsTable,
  SystemEntry,
  TargetOutcome,
} from "./core";

export interface RunRequest {
  type: "run";
  id: number;
  settings: Settings;
  runNumber: number;
  keep: boolean; // a settled change: the run joins the session's runs
  panel: number | null; // one panel of the figure drawn alone (narrow screens), or all
}

export interface SweepRequest {
  type: "sweep";
  id: number;
  settings: Settings;
  key: string; // "" for no sweep
  from: number; // from > to: the setting's whole range
  to: number;
  points: number;
  panel: number | null;
}

export interface TargetRequest {
  type: "target";
  id: number;
  settings: Settings;
  key: string; // xD or xB
  value: number;
  vary: string; // R, Na or RP
}

export type ToWorker =
  | RunRequest
  | SweepRequest
  | TargetRequest
  | { type: "check"; id: number; settings: Settings }
  | { type: "pin" }
  | { type: "clearPin" }
  | { type: "stop"; id: number }
  | { type: "findSystem"; id: number; name: string };

export type FromWorker =
  | { type: "ready"; table: SettingsTable; systems: SystemEntry[]; modes: string[] }
  | { type: "systemFound"; id: number; name: string | null }
  | { type: "failed"; message: string }
  | { type: "checked"; id: number; problems: string[] }
  | {
      type: "run";
      id: number;
      keep: boolean;
      settings: Settings;
      result: RunResult; // without its figure description
      svg: string; // what the page shows
      fullSvg: string; // the whole figure, for downloads, where svg is one panel of it ("" else)
      titles: string[]; // of its panels
      pinned: boolean;
      workMs: number; // solve and drawing in the worker
    }
  | { type: "progress"; id: number; done: number; total: number }
  | { type: "target"; id: number; result: TargetOutcome; finished: boolean; stopped: boolean }
  | {
      type: "insight";
      id: number;
      result: InsightResult; // without its figure description
      svg: string;
      fullSvg: string;
      titles: string[];
      done: number;
      total: number;
      finished: boolean;
      stopped: boolean;
    };
