// Design Insight's tables: the rows beside the figure (as the core writes them, the window's)
// and the sweep's points.
import type { InsightResult, SliderRow } from "./core";
import { tableOf } from "./dom";

// The table beside the figure, one row per [name, value].
export function showInsightRows(table: HTMLElement, rows: [string, string][]): void {
  table.replaceChildren();
  for (const [name, value] of rows) {
    const tr = document.createElement("tr");
    tr.innerHTML = '<th scope="row"></th><td></td>';
    tr.cells[0].textContent = name;
    tr.cells[1].textContent = value;
    table.appendChild(tr);
  }
}

// The sweep's points as a table, or a line that there is none.
export function sweepTable(r: InsightResult, swept: SliderRow | undefined): Node {
  if (!swept || !r.sweep?.length) return document.createTextNode("No sweep.");
  const cols = ["xD", "xB", "Qc", "Qr", "R_min"] as const;
  const points = r.sweep as unknown as Record<string, number | boolean | null>[];
  return tableOf(
    {
      column_labels: ["closes", ...cols.map((c) => (c === "Qc" || c === "Qr" ? `${c} (kW)` : c))],
      row_labels: points.map((p) => `${swept.label} ${p.value}`),
      rows: points.map((p) => [
        p.failed ? "failed" : p.closed ? "yes" : "no",
        ...cols.map((c) => (p.failed ? null : (p[c] as number | null))),
      ]),
    },
    `Sweep of ${swept.caption}`,
  );
}
