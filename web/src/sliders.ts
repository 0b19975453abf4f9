// How a slider shows and snaps its value, by the settings table's precisions.
import type { SliderRow } from "./core";

// The value as its slider shows it: the step's decimals, or every digit of a value given with
// more (from a link).
export function shownText(row: SliderRow, v: number): string {
  const fixed = v.toFixed(row.step_decimals);
  return Number(fixed) === v ? fixed : String(v);
}

export function snapped(row: SliderRow, v: number): number {
  const s = Number((Math.round(v / row.step) * row.step).toFixed(row.step_decimals));
  return Math.min(row.max, Math.max(row.min, s));
}
