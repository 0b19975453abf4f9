// What the page saves of a session: a file handed to the browser, the runs as CSV, and the
// results workbook, its blocks laid out by the core as the desktop program writes them.
import type { RunResult, Settings } from "./core";
import { pdfOfPixels } from "./pdf";
import { Sheet, workbookBytes } from "./xlsx";

export interface SessionRun {
  settings: Settings;
  result: RunResult;
  number: number | null; // the run's number among the usable ones
}

// The data as a download of that name.
export function saveFile(name: string, type: string, data: BlobPart): void {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob([data], { type }));
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

// One line per run: where, the settings (keys in the table's order), the results.
export function runsCsv(runs: SessionRun[], settingKeys: string[]): string {
  const cols = [
    "system",
    "mode",
    ...settingKeys,
    "run",
    "failed",
    "closure",
    "xD",
    "xB",
    "D",
    "B",
    "Qc",
    "Qr",
    "R_min",
    "failure_reason",
  ];
  const quote = (v: unknown) => {
    const t = v === null || v === undefined ? "" : String(v);
    return /[",\n]/.test(t) ? `"${t.replace(/"/g, '""')}"` : t;
  };
  const lines = [cols.join(",")];
  for (const run of runs) {
    const rec = run.result.record ?? ({} as Record<string, unknown>);
    const row = cols.map((c) => {
      if (c in run.settings) return quote(run.settings[c]);
      if (c === "failure_reason") return quote(run.result.failure_reason ?? "");
      return quote(rec[c]);
    });
    lines.push(row.join(","));
  }
  return lines.join("\n") + "\n";
}

// The workbook of the usable runs: each run's block where its number puts it.
export function runsWorkbook(runs: SessionRun[]): Uint8Array<ArrayBuffer> {
  const sheet = new Sheet();
  for (const run of runs) {
    const block = run.result.block;
    if (!block || run.number === null) continue;
    const left = block.block_columns * (run.number - 1);
    for (const [row, col, value] of block.cells) sheet.set(row, left + col, value);
    for (const [col, chars] of block.widths) sheet.setWidth(left + col, chars);
  }
  return workbookBytes("Result", sheet) as Uint8Array<ArrayBuffer>;
}

// The figure drawn to pixels, 1800 wide (12 inches at 150 dpi for the result figure), on white.
async function figureCanvas(
  svg: string,
): Promise<{ canvas: HTMLCanvasElement; widthPt: number; heightPt: number }> {
  const img = new Image();
  img.src = "data:image/svg+xml;charset=utf-8," + encodeURIComponent(svg);
  await img.decode();
  const canvas = document.createElement("canvas");
  canvas.width = 1800;
  canvas.height = Math.round((1800 * img.naturalHeight) / img.naturalWidth) || 900;
  const ctx = canvas.getContext("2d")!;
  ctx.fillStyle = "#FFFFFF";
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
  // The SVG's size is in points, which the browser reads as 4/3 pixels each.
  return { canvas, widthPt: (img.naturalWidth * 3) / 4, heightPt: (img.naturalHeight * 3) / 4 };
}

export async function pngOfSvg(svg: string): Promise<Blob> {
  const { canvas } = await figureCanvas(svg);
  return new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), "image/png"));
}

export async function pdfOfSvg(svg: string): Promise<Uint8Array<ArrayBuffer>> {
  const { canvas, widthPt, heightPt } = await figureCanvas(svg);
  const pixels = canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data;
  return pdfOfPixels(
    pixels,
    canvas.width,
    canvas.height,
    widthPt,
    heightPt,
  ) as Uint8Array<ArrayBuffer>;
}
