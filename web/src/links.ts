// The page's address: the keys a link may carry, the settings' keys in the table's order, and
// what is wrong with a link's keys.
import type { SliderRow } from "./core";

// A value in a message longer than this is cut.
const kShownValueLength = 40;
// The Target strip's request travels in the link too.
export const kTargetKeys = ["target", "target_value", "vary"];

// The settings' keys in the settings table's order (the cases file's columns).
export function settingKeys(rows: SliderRow[]): string[] {
  return [...rows].sort((a, b) => a.index - b.index).map((r) => r.key);
}

// Every key a link may carry.
export function linkKeys(rows: SliderRow[]): string[] {
  return ["system", "mode", ...settingKeys(rows), ...kTargetKeys];
}

// The settings a target may vary, by short name, in the table's order for targets.
export function targetVaries(rows: SliderRow[]): string[] {
  return rows
    .filter((r) => r.target_vary !== null)
    .sort((a, b) => (a.target_vary as number) - (b.target_vary as number))
    .map((r) => r.short_name);
}

// A long word (a pasted value) cut to a length that fits a line.
export function cutLong(text: string): string {
  return text.replace(
    new RegExp(`\\S{${kShownValueLength + 1},}`, "g"),
    (w) => w.slice(0, kShownValueLength) + "\u2026",
  );
}

// Edit distance of two short keys, for "did you mean".
function distance(a: string, b: string): number {
  const d = Array.from({ length: a.length + 1 }, (_, i) => [i, ...Array(b.length).fill(0)]);
  for (let j = 1; j <= b.length; j++) d[0][j] = j;
  for (let i = 1; i <= a.length; i++)
    for (let j = 1; j <= b.length; j++)
      d[i][j] = Math.min(
        d[i - 1][j] + 1,
        d[i][j - 1] + 1,
        d[i - 1][j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1),
      );
  return d[a.length][b.length];
}

// The link's keys the page does not know, each with the nearest it does (a key in another case,
// or one or two letters off), and the keys given more than once.
export function linkKeyProblems(params: URLSearchParams, known: string[]): string[] {
  const problems: string[] = [];
  const counts = new Map<string, string[]>();
  for (const [k, v] of params) counts.set(k, [...(counts.get(k) ?? []), v]);
  for (const [k, values] of counts) {
    const key = cutLong(k);
    if (!known.includes(k)) {
      const lower = known.find((n) => n.toLowerCase() === k.toLowerCase());
      const near =
        lower ??
        known
          .map((n) => [n, distance(n.toLowerCase(), k.toLowerCase())] as const)
          .filter(([, d]) => d <= 2)
          .sort((a, b) => a[1] - b[1])[0]?.[0];
      problems.push(
        near
          ? `${key}: unknown key, not used (did you mean ${near}?)`
          : `${key}: unknown key, not used`,
      );
    } else if (values.length > 1) {
      problems.push(
        `${key}: given ${values.length} times, the first (${cutLong(values[0])}) is used`,
      );
    }
  }
  return problems;
}
