// Draws a figure as the plotting layer laid it out in the core (axes, ticks, texts, legends and
// notes clear of the data, every point), as SVG: no spacing, tick or placement is worked out
// here. Lengths are in points: the SVG's view box is the figure in points.

export type Corner =
  | "upper_left"
  | "upper_right"
  | "lower_left"
  | "lower_right"
  | "upper_center"
  | "lower_center"
  | "center_left"
  | "center_right"
  | "center";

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

export type Point = [number | null, number | null];
type Segment = [number, number, number, number];
type Rect = [number, number, number, number];

interface Look {
  line: "solid" | "dashed" | "none";
  marker: "none" | "circle" | "thin_diamond" | "square" | "cross";
  colour: string;
  opacity: number;
}

// A line of text starting at (x, y) on its baseline, `width` long as the core measured it in
// the figure font; upright text reads upwards.
interface TextLine {
  text: string;
  size: number;
  x: number;
  y: number;
  width: number;
  upright: boolean;
  colour: string;
}

interface BoxMarks {
  note: boolean;
  box: Rect;
  face: string;
  entries: (Look & { handle: Segment; text: TextLine })[];
  lines: TextLine[];
}

export interface PanelMarks {
  axes: Rect;
  grid: Segment[];
  grid_dashed: boolean;
  ticks: Segment[];
  series: (Look & { points: Point[] })[];
  boxes: BoxMarks[];
  texts: TextLine[];
  points: [number, number][];
}

// What the core's figureMarks hands over (web/core/figure_json.cpp).
export interface FigureMarks {
  width: number;
  height: number;
  pens: {
    line: number;
    marker: number;
    marker_edge: number;
    grid: number;
    tick: number;
    spine: number;
    box_edge: number;
    box_round: number;
    box_alpha: number;
    dash_on: number;
    dash_off: number;
  };
  colours: {
    background: string;
    panel: string;
    grid: string;
    ticks: string;
    spine: string;
    box_edge: string;
  };
  markers: Record<string, [number, number][]>;
  panels: PanelMarks[];
}

function esc(text: string): string {
  return text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;");
}

function fmt(v: number): string {
  return (Math.round(v * 100) / 100).toString();
}

function segmentsPath(segments: Segment[]): string {
  return segments
    .map(([x0, y0, x1, y1]) => `M${fmt(x0)},${fmt(y0)}L${fmt(x1)},${fmt(y1)}`)
    .join("");
}

function dash(m: FigureMarks, line: Look["line"], width: number): string {
  return line === "dashed"
    ? ` stroke-dasharray="${fmt(m.pens.dash_on * width)},${fmt(m.pens.dash_off * width)}"`
    : "";
}

// The text stretched or squeezed to the width the core measured, whichever font the browser
// has: the boxes around it were sized to that width.
function text(out: string[], t: TextLine): void {
  if (!t.text) return;
  const turn = t.upright ? ` transform="rotate(-90 ${fmt(t.x)} ${fmt(t.y)})"` : "";
  out.push(
    `<text x="${fmt(t.x)}" y="${fmt(t.y)}" font-size="${fmt(t.size)}" fill="${t.colour}" textLength="${fmt(t.width)}" lengthAdjust="spacingAndGlyphs"${turn}>${esc(t.text)}</text>`,
  );
}

function markers(out: string[], look: Look, points: Point[]): void {
  if (look.marker === "none") return;
  const opacity = look.opacity < 1 ? ` opacity="${look.opacity}"` : "";
  for (const [x, y] of points) {
    if (x === null || y === null) continue;
    out.push(
      `<use xlink:href="#marker-${look.marker}" x="${fmt(x)}" y="${fmt(y)}" fill="${look.colour}" stroke="${look.colour}"${opacity}/>`,
    );
  }
}

function series(out: string[], m: FigureMarks, s: Look & { points: Point[] }): void {
  if (s.line !== "none" && s.points.length > 1) {
    let d = "";
    let pen = false;
    for (const [x, y] of s.points) {
      if (x === null || y === null) {
        pen = false;
        continue;
      }
      d += `${pen ? "L" : "M"}${fmt(x)},${fmt(y)}`;
      pen = true;
    }
    const opacity = s.opacity < 1 ? ` opacity="${s.opacity}"` : "";
    if (d)
      out.push(
        `<path class="series" d="${d}" fill="none" stroke="${s.colour}" stroke-width="${fmt(m.pens.line)}" stroke-linejoin="round"${dash(m, s.line, m.pens.line)}${opacity}/>`,
      );
  }
  markers(out, s, s.points);
}

function box(out: string[], m: FigureMarks, b: BoxMarks): void {
  const [x, y, w, h] = b.box;
  const alpha = m.pens.box_alpha;
  out.push(
    `<g class="${b.note ? "note" : "legend"}"><rect x="${fmt(x)}" y="${fmt(y)}" width="${fmt(w)}" height="${fmt(h)}" rx="${fmt(m.pens.box_round)}" fill="${b.face}" fill-opacity="${alpha}" stroke="${m.colours.box_edge}" stroke-opacity="${alpha}" stroke-width="${fmt(m.pens.box_edge)}"/>`,
  );
  for (const e of b.entries) {
    const [x0, y0, x1, y1] = e.handle;
    if (e.line !== "none") {
      const opacity = e.opacity < 1 ? ` opacity="${e.opacity}"` : "";
      out.push(
        `<path d="${segmentsPath([e.handle])}" stroke="${e.colour}" stroke-width="${fmt(m.pens.line)}"${dash(m, e.line, m.pens.line)}${opacity}/>`,
      );
    }
    markers(out, e, [[(x0 + x1) / 2, (y0 + y1) / 2]]);
    text(out, e.text);
  }
  for (const t of b.lines) text(out, t);
  out.push("</g>");
}

function panel(out: string[], m: FigureMarks, p: PanelMarks, clipId: string): void {
  const [x, y, w, h] = p.axes;
  const rect = `x="${fmt(x)}" y="${fmt(y)}" width="${fmt(w)}" height="${fmt(h)}"`;
  out.push(`<g class="panel"><rect class="axes" ${rect} fill="${m.colours.panel}"/>`);
  if (p.grid.length)
    out.push(
      `<path d="${segmentsPath(p.grid)}" stroke="${m.colours.grid}" stroke-width="${fmt(m.pens.grid)}"${p.grid_dashed ? dash(m, "dashed", m.pens.grid) : ""}/>`,
    );
  if (p.ticks.length)
    out.push(
      `<path d="${segmentsPath(p.ticks)}" stroke="${m.colours.ticks}" stroke-width="${fmt(m.pens.tick)}"/>`,
    );
  out.push(`<g clip-path="url(#${clipId})">`);
  for (const s of p.series) series(out, m, s);
  out.push("</g>");
  out.push(
    `<rect ${rect} fill="none" stroke="${m.colours.spine}" stroke-width="${fmt(m.pens.spine)}"/>`,
  );
  for (const b of p.boxes) box(out, m, b);
  for (const t of p.texts) text(out, t);
  out.push("</g>");
}

// The laid-out figure as an SVG document's text.
export function figureSvg(m: FigureMarks): string {
  const out: string[] = [];
  out.push(
    `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 ${fmt(m.width)} ${fmt(m.height)}" width="${fmt(m.width)}pt" height="${fmt(m.height)}pt" font-family="DejaVu Sans, Verdana, sans-serif">`,
  );
  out.push(`<rect width="100%" height="100%" fill="${m.colours.background}"/>`);
  out.push("<defs>");
  m.panels.forEach((p, i) =>
    out.push(
      `<clipPath id="panel${i}"><rect x="${fmt(p.axes[0])}" y="${fmt(p.axes[1])}" width="${fmt(p.axes[2])}" height="${fmt(p.axes[3])}"/></clipPath>`,
    ),
  );
  const r = m.pens.marker / 2;
  out.push(
    `<path id="marker-circle" d="M${fmt(-r)},0a${fmt(r)},${fmt(r)} 0 1,0 ${fmt(2 * r)},0a${fmt(r)},${fmt(r)} 0 1,0 ${fmt(-2 * r)},0Z" stroke-width="${fmt(m.pens.marker_edge)}"/>`,
  );
  for (const [name, outline] of Object.entries(m.markers)) {
    if (outline.length === 0) continue;
    const d = outline.map(([px, py], i) => `${i ? "L" : "M"}${fmt(px)},${fmt(py)}`).join("") + "Z";
    out.push(
      `<path id="marker-${name}" d="${d}" stroke-width="${fmt(m.pens.marker_edge)}" stroke-linejoin="miter"/>`,
    );
  }
  out.push("</defs>");
  m.panels.forEach((p, i) => panel(out, m, p, `panel${i}`));
  out.push("</svg>");
  return out.join("");
}
