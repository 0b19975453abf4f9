// Draws a figure description of the column model (panels, series, style) as SVG, in the
// program's plot style. Lengths are in points: the SVG's view box is the figure in points.
import type { Core } from "./core";

export type Corner =
  | "upper_left" | "upper_right" | "lower_left" | "lower_right"
  | "upper_center" | "lower_center" | "center_left" | "center_right" | "center";

export interface Series {
  x: (number | null)[];
  y: (number | null)[];
  line: "solid" | "dashed" | "none";
  marker: "none" | "circle" | "thin_diamond" | "square" | "cross";
  colour: string | null;
  label: string;
  opacity: number;
}

interface Axis2 {
  ylabel: string;
  ylim: [number, number];
  series: Series[];
  legend: Corner | null;
  grid: "none" | "solid" | "dashed";
  ticks_inward: boolean;
}

export interface Panel {
  title: string;
  title_size: number | null;
  xlabel: string;
  ylabel: string;
  xlim: [number, number];
  ylim: [number, number];
  xticks_whole: boolean;
  series: Series[];
  grid: "none" | "solid" | "dashed";
  ticks_inward: boolean;
  legend: Corner | null;
  legend_best: boolean;
  note: string;
  note_at: Corner | null;
  secondary: Axis2 | null;
}

export interface Style {
  figure_background: string;
  panel_background: string;
  grid_colour: string;
  label_colour: string;
  text_colour: string;
  cycle: string[];
  font_family: string;
  font_pt: number;
  label_pt: number;
  title_pt: number;
  line_pt: number;
  marker_pt: number;
  grid_line_pt: number;
  tick_length_pt: number;
  tick_width_pt: number;
  left: number;
  right: number;
  bottom: number;
  top: number;
}

export interface Figure {
  width_in: number;
  height_in: number;
  wspace: number;
  style: Style;
  panels: Panel[];
}

// Spacing of legends and notes, in font sizes, and of titles and labels, in points: the
// plotting layer's own.
const kBoxPad = 0.4, kBoxToAxes = 0.5, kEntryGap = 0.5, kHandleLength = 2.0, kHandleToText = 0.8;
const kTitlePad = 6, kTickPad = 3.5, kLabelPad = 4;
const kDashOn = 3.7, kDashOff = 1.6;
const kMaxTickIntervals = 9;

function esc(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}

function fmt(v: number): string {
  return (Math.round(v * 100) / 100).toString();
}

// Text width estimate for DejaVu Sans (0.6 em on average), enough to size boxes.
function textWidth(text: string, size: number): number {
  return text.length * size * 0.6;
}

function intervalsFor(lengthPt: number, fontPt: number, perLabel: number): number {
  return Math.min(kMaxTickIntervals, Math.max(1, Math.floor(lengthPt / (perLabel * fontPt))));
}

interface Frame {
  x: number;
  y: number;
  w: number;
  h: number;
}

class Mapping {
  constructor(private f: Frame, private xr: [number, number], private yr: [number, number]) {}
  px(x: number): number {
    return this.f.x + ((x - this.xr[0]) / (this.xr[1] - this.xr[0])) * this.f.w;
  }
  py(y: number): number {
    return this.f.y + this.f.h - ((y - this.yr[0]) / (this.yr[1] - this.yr[0])) * this.f.h;
  }
}

function seriesColours(series: Series[], cycle: string[]): string[] {
  let next = 0;
  return series.map((s) => s.colour ?? cycle[next++ % cycle.length]);
}

function markerPath(kind: Series["marker"], x: number, y: number, size: number): string {
  const r = size / 2;
  switch (kind) {
    case "circle":
      return `M${fmt(x - r)},${fmt(y)}a${fmt(r)},${fmt(r)} 0 1,0 ${fmt(2 * r)},0a${fmt(r)},${fmt(r)} 0 1,0 ${fmt(-2 * r)},0Z`;
    case "square":
      return `M${fmt(x - r)},${fmt(y - r)}h${fmt(2 * r)}v${fmt(2 * r)}h${fmt(-2 * r)}Z`;
    case "thin_diamond":
      return `M${fmt(x)},${fmt(y - r)}L${fmt(x + 0.6 * r)},${fmt(y)}L${fmt(x)},${fmt(y + r)}L${fmt(x - 0.6 * r)},${fmt(y)}Z`;
    case "cross":
      return `M${fmt(x - r)},${fmt(y - r)}L${fmt(x + r)},${fmt(y + r)}M${fmt(x - r)},${fmt(y + r)}L${fmt(x + r)},${fmt(y - r)}`;
    default:
      return "";
  }
}

function drawSeries(out: string[], s: Series, colour: string, m: Mapping, st: Style): void {
  const opacity = s.opacity < 1 ? ` opacity="${s.opacity}"` : "";
  if (s.line !== "none") {
    let d = "";
    let pen = false;
    for (let i = 0; i < s.x.length; i++) {
      const x = s.x[i], y = s.y[i];
      if (x === null || y === null || !isFinite(x) || !isFinite(y)) {
        pen = false;
        continue;
      }
      d += `${pen ? "L" : "M"}${fmt(m.px(x))},${fmt(m.py(y))}`;
      pen = true;
    }
    if (d) {
      const dash = s.line === "dashed" ? ` stroke-dasharray="${fmt(kDashOn * st.line_pt)},${fmt(kDashOff * st.line_pt)}"` : "";
      out.push(`<path d="${d}" fill="none" stroke="${colour}" stroke-width="${st.line_pt}" stroke-linejoin="round"${dash}${opacity}/>`);
    }
  }
  if (s.marker !== "none") {
    let d = "";
    for (let i = 0; i < s.x.length; i++) {
      const x = s.x[i], y = s.y[i];
      if (x === null || y === null || !isFinite(x) || !isFinite(y)) continue;
      d += markerPath(s.marker, m.px(x), m.py(y), st.marker_pt);
    }
    if (d) {
      const fill = s.marker === "cross" ? "none" : colour;
      out.push(`<path d="${d}" fill="${fill}" stroke="${colour}" stroke-width="1"${opacity}/>`);
    }
  }
}

// DejaVu Sans: the top of the capitals 0.73 em over the baseline, their middle 0.36 em.
const kBaselineShift = { hanging: ' dy="0.73em"', middle: ' dy="0.36em"', auto: "" };

function text(out: string[], t: string, x: number, y: number, size: number, colour: string,
              anchor: "start" | "middle" | "end", baseline: "hanging" | "middle" | "auto",
              rotate = false): void {
  const transform = rotate ? ` transform="rotate(-90 ${fmt(x)} ${fmt(y)})"` : "";
  // A shift from the baseline rather than dominant-baseline, which not every SVG reader honours.
  out.push(`<text x="${fmt(x)}" y="${fmt(y)}" font-size="${size}" fill="${colour}" text-anchor="${anchor}"${kBaselineShift[baseline]}${transform}>${esc(t)}</text>`);
}

function legendSize(series: Series[], st: Style): { w: number; h: number } {
  const labels = series.filter((s) => s.label).map((s) => s.label);
  if (labels.length === 0) return { w: 0, h: 0 };
  const em = st.font_pt;
  const textW = Math.max(...labels.map((l) => textWidth(l, em)));
  return {
    w: 2 * kBoxPad * em + (kHandleLength + kHandleToText) * em + textW,
    h: 2 * kBoxPad * em + labels.length * em * (1 + kEntryGap) - kEntryGap * em,
  };
}

function cornerPlace(f: Frame, corner: Corner, w: number, h: number, em: number): [number, number] {
  // A corner, the middle of an edge, or the middle of the panel.
  const gap = kBoxToAxes * em;
  const x = corner.endsWith("left") ? f.x + gap
    : corner.endsWith("right") ? f.x + f.w - gap - w
    : f.x + (f.w - w) / 2;
  const y = corner.startsWith("upper") ? f.y + gap
    : corner.startsWith("lower") ? f.y + f.h - gap - h
    : f.y + (f.h - h) / 2;
  return [x, y];
}

// The place, other than `taken`, where the box covers the fewest data points of both axes: the
// preferred corner first among equals, then the other corners, then the middles of the edges and
// of the panel, taken only where they cover less than every corner, as the plotting layer chooses.
function bestCorner(f: Frame, size: { w: number; h: number }, preferred: Corner, taken: Corner | null,
                    data: [Series[], Mapping][], em: number): Corner {
  const all: Corner[] = ["upper_left", "upper_right", "lower_left", "lower_right", "upper_center",
    "lower_center", "center_left", "center_right", "center"];
  let best: Corner | null = null;
  let fewest = 0;
  for (const c of [preferred, ...all.filter((c) => c !== preferred)]) {
    if (c === taken) continue;
    const [x, y] = cornerPlace(f, c, size.w, size.h, em);
    let n = 0;
    for (const [series, m] of data)
      for (const s of series)
        for (let i = 0; i < Math.min(s.x.length, s.y.length); i++) {
          const sx = s.x[i], sy = s.y[i];
          if (sx === null || sy === null || !isFinite(sx) || !isFinite(sy)) continue;
          const px = m.px(sx), py = m.py(sy);
          if (px >= x && px <= x + size.w && py >= y && py <= y + size.h) n++;
        }
    if (best === null || n < fewest) {
      best = c;
      fewest = n;
    }
  }
  return best ?? preferred;
}

function drawLegend(out: string[], series: Series[], colours: string[], corner: Corner, f: Frame, st: Style): void {
  const entries = series.map((s, i) => ({ s, c: colours[i] })).filter((e) => e.s.label);
  if (entries.length === 0) return;
  const em = st.font_pt;
  const { w, h } = legendSize(series, st);
  const rowH = em * (1 + kEntryGap);
  const [x, y] = cornerPlace(f, corner, w, h, em);
  out.push(`<rect x="${fmt(x)}" y="${fmt(y)}" width="${fmt(w)}" height="${fmt(h)}" rx="${fmt(0.2 * em)}" fill="#E5E5E5" fill-opacity="0.8" stroke="#CCCCCC" stroke-width="0.5"/>`);
  entries.forEach((e, i) => {
    const cy = y + kBoxPad * em + i * rowH + em / 2;
    const hx0 = x + kBoxPad * em, hx1 = hx0 + kHandleLength * em;
    const handle: Series = { ...e.s, x: [0, 1], y: [0, 0] };
    const m = new Mapping({ x: hx0, y: cy, w: hx1 - hx0, h: 0 }, [0, 1], [-1, 1]);
    // A handle shows the line and one marker in the middle.
    if (e.s.line !== "none") drawSeries(out, { ...handle, marker: "none" }, e.c, m, st);
    if (e.s.marker !== "none") drawSeries(out, { ...handle, x: [0.5], y: [0], line: "none" }, e.c, m, st);
    text(out, e.s.label, hx1 + kHandleToText * em, cy, em, st.text_colour, "start", "middle");
  });
}

// The note's lines, its words wrapped at the width the panel leaves for its box.
function noteLines(note: string, room: number, em: number): string[] {
  const lines: string[] = [];
  for (const given of note.split("\n")) {
    let line = "";
    for (const word of given.split(" ")) {
      const joined = line ? line + " " + word : word;
      if (line && textWidth(joined, em) > room) {
        lines.push(line);
        line = word;
      } else {
        line = joined;
      }
    }
    lines.push(line);
  }
  return lines;
}

function drawNote(out: string[], note: string, corner: Corner, f: Frame, st: Style): void {
  const em = st.font_pt;
  const lines = noteLines(note, f.w - 2 * kBoxToAxes * em - 2 * kBoxPad * em, em);
  const lineH = em * 1.2;
  const w = Math.max(...lines.map((l) => textWidth(l, em))) + 2 * kBoxPad * em;
  const h = lines.length * lineH + 2 * kBoxPad * em;
  const [x, y] = cornerPlace(f, corner, w, h, em);
  out.push(`<rect x="${fmt(x)}" y="${fmt(y)}" width="${fmt(w)}" height="${fmt(h)}" rx="${fmt(0.2 * em)}" fill="#FFFFFF" fill-opacity="0.8" stroke="#CCCCCC" stroke-width="0.5"/>`);
  lines.forEach((l, i) => text(out, l, x + kBoxPad * em, y + kBoxPad * em + (i + 0.5) * lineH, em, st.text_colour, "start", "middle"));
}

function drawPanel(out: string[], core: Core, p: Panel, f: Frame, st: Style, clipId: string): void {
  const em = st.font_pt;
  out.push(`<rect x="${fmt(f.x)}" y="${fmt(f.y)}" width="${fmt(f.w)}" height="${fmt(f.h)}" fill="${st.panel_background}"/>`);
  const m = new Mapping(f, p.xlim, p.ylim);
  const sec = p.secondary;
  const m2 = new Mapping(f, p.xlim, sec ? sec.ylim : p.ylim);
  const xticks = core.axisTicks(p.xlim[0], p.xlim[1], intervalsFor(f.w, em, 3), p.xticks_whole);
  const ny = intervalsFor(f.h, em, 2);
  const yticks = core.axisTicks(p.ylim[0], p.ylim[1], ny, false);
  const y2ticks = sec ? core.axisTicks(sec.ylim[0], sec.ylim[1], ny, false) : [];
  if (p.grid !== "none") {
    const dash = p.grid === "dashed" ? ` stroke-dasharray="${fmt(kDashOn * st.grid_line_pt)},${fmt(kDashOff * st.grid_line_pt)}"` : "";
    let d = "";
    for (const t of xticks) d += `M${fmt(m.px(t.value))},${fmt(f.y)}V${fmt(f.y + f.h)}`;
    for (const t of yticks) d += `M${fmt(f.x)},${fmt(m.py(t.value))}H${fmt(f.x + f.w)}`;
    out.push(`<path d="${d}" stroke="${st.grid_colour}" stroke-width="${st.grid_line_pt}"${dash}/>`);
  }
  const tl = st.tick_length_pt * (p.ticks_inward ? -1 : 1);
  let ticks = "";
  for (const t of xticks) {
    const x = m.px(t.value);
    ticks += `M${fmt(x)},${fmt(f.y + f.h)}v${fmt(tl)}`;
    text(out, t.label, x, f.y + f.h + Math.max(tl, 0) + kTickPad, em, st.label_colour, "middle", "hanging");
  }
  for (const t of yticks) {
    const y = m.py(t.value);
    ticks += `M${fmt(f.x)},${fmt(y)}h${fmt(-tl)}`;
    text(out, t.label, f.x - Math.max(tl, 0) - kTickPad, y, em, st.label_colour, "end", "middle");
  }
  for (const t of y2ticks) {
    const y = m2.py(t.value);
    ticks += `M${fmt(f.x + f.w)},${fmt(y)}h${fmt(tl)}`;
    text(out, t.label, f.x + f.w + Math.max(tl, 0) + kTickPad, y, em, st.label_colour, "start", "middle");
  }
  out.push(`<path d="${ticks}" stroke="${st.label_colour}" stroke-width="${st.tick_width_pt}"/>`);

  const colours = seriesColours(p.series, st.cycle);
  const colours2 = sec ? seriesColours(sec.series, st.cycle.slice(p.series.filter((s) => !s.colour).length % st.cycle.length).concat(st.cycle)) : [];
  out.push(`<g clip-path="url(#${clipId})">`);
  p.series.forEach((s, i) => drawSeries(out, s, colours[i], m, st));
  sec?.series.forEach((s, i) => drawSeries(out, s, colours2[i], m2, st));
  out.push("</g>");

  const yw = Math.max(0, ...yticks.map((t) => textWidth(t.label, em)));
  text(out, p.title, f.x + f.w / 2, f.y - kTitlePad, p.title_size ?? st.title_pt, st.text_colour, "middle", "auto");
  text(out, p.xlabel, f.x + f.w / 2, f.y + f.h + Math.max(tl, 0) + kTickPad + em + kLabelPad, st.label_pt, st.label_colour, "middle", "hanging");
  text(out, p.ylabel, f.x - Math.max(tl, 0) - kTickPad - yw - kLabelPad, f.y + f.h / 2, st.label_pt, st.label_colour, "middle", "auto", true);
  if (sec) {
    const y2w = Math.max(0, ...y2ticks.map((t) => textWidth(t.label, em)));
    const x = f.x + f.w + Math.max(tl, 0) + kTickPad + y2w + kLabelPad;
    out.push(`<text x="${fmt(x)}" y="${fmt(f.y + f.h / 2)}" font-size="${st.label_pt}" fill="${st.label_colour}" text-anchor="middle"${kBaselineShift.hanging} transform="rotate(-90 ${fmt(x)} ${fmt(f.y + f.h / 2)})">${esc(sec.ylabel)}</text>`);
  }
  const data: [Series[], Mapping][] = [[p.series, m]];
  if (sec) data.push([sec.series, m2]);
  let legend = p.legend;
  if (legend && p.legend_best) legend = bestCorner(f, legendSize(p.series, st), legend, null, data, em);
  if (legend) drawLegend(out, p.series, colours, legend, f, st);
  if (sec?.legend) {
    const corner = p.legend_best ? bestCorner(f, legendSize(sec.series, st), sec.legend, legend, data, em) : sec.legend;
    drawLegend(out, sec.series, colours2, corner, f, st);
  }
  if (p.note) drawNote(out, p.note, p.note_at ?? "upper_left", f, st);
}

// The figure as an SVG document's text.
export function figureSvg(core: Core, fig: Figure): string {
  const st = fig.style;
  const W = fig.width_in * 72, H = fig.height_in * 72;
  const n = fig.panels.length;
  const total = (st.right - st.left) * W;
  const w = total / (n + (n - 1) * fig.wspace);
  const y = (1 - st.top) * H, h = (st.top - st.bottom) * H;
  const out: string[] = [];
  out.push(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${fmt(W)} ${fmt(H)}" width="${fmt(W)}pt" height="${fmt(H)}pt" font-family="${esc(st.font_family)}, sans-serif">`);
  out.push(`<rect width="100%" height="100%" fill="${st.figure_background}"/>`);
  const frames: Frame[] = fig.panels.map((_, i) => ({ x: st.left * W + i * w * (1 + fig.wspace), y, w, h }));
  out.push("<defs>");
  frames.forEach((f, i) => out.push(`<clipPath id="panel${i}"><rect x="${fmt(f.x)}" y="${fmt(f.y)}" width="${fmt(f.w)}" height="${fmt(f.h)}"/></clipPath>`));
  out.push("</defs>");
  fig.panels.forEach((p, i) => drawPanel(out, core, p, frames[i], st, `panel${i}`));
  out.push("</svg>");
  return out.join("");
}
