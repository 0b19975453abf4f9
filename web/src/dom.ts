// Small helpers of the page's document: elements by id, the figure shown without redrawing
// what did not change, a table of the core's tables, the tabs and a narrow screen's panel
// switch.
import type { Tables } from "./core";

export const kWarningColour = "#C00000";

export function $(id: string): HTMLElement {
  return document.getElementById(id)!;
}

// A slider step changes the curves and a few labels; the rest of the figure stays as drawn. Only
// the elements that differ are replaced, so the browser keeps the laid-out text of the others
// (shaping the figure's labels again is most of a frame's drawing time).
export function showFigure(host: HTMLElement, markup: string): void {
  const parsed = document.createElement("template");
  parsed.innerHTML = markup;
  const next = parsed.content.firstElementChild;
  // The figure is one image to assistive technology: its text alternative is on the host.
  next?.setAttribute("aria-hidden", "true");
  next?.setAttribute("focusable", "false");
  const shown = host.firstElementChild;
  const sameFrame =
    next !== null &&
    shown !== null &&
    shown.tagName === next.tagName &&
    shown.children.length === next.children.length &&
    shown.attributes.length === next.attributes.length &&
    [...next.attributes].every((a) => shown.getAttribute(a.name) === a.value);
  if (!sameFrame) {
    host.replaceChildren(parsed.content);
    return;
  }
  const before = [...shown.children];
  const after = [...next.children];
  after.forEach((element, i) => {
    if (!before[i].isEqualNode(element)) before[i].replaceWith(element);
  });
}

export function tableOf(t: Tables[string], caption: string): HTMLTableElement {
  const table = document.createElement("table");
  table.createCaption().textContent = caption;
  const head = table.createTHead().insertRow();
  head.appendChild(document.createElement("td"));
  for (const l of t.column_labels) {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = l;
    head.appendChild(th);
  }
  const body = table.createTBody();
  t.row_labels.forEach((l, i) => {
    const tr = body.insertRow();
    const th = document.createElement("th");
    th.scope = "row";
    th.textContent = l;
    tr.appendChild(th);
    for (const v of t.rows[i] ?? [])
      tr.insertCell().textContent =
        v === null ? "" : typeof v === "number" ? String(Number(v.toPrecision(6))) : v;
  });
  return table;
}

// Tabs: a click or the arrow keys choose; the chosen one alone is in the tab order.
export function wireTabs(tabs: string[], choose: (tab: string) => void): void {
  for (const tab of tabs) {
    const button = $(`tab-${tab}`);
    button.addEventListener("click", () => choose(tab));
    button.addEventListener("keydown", (e) => {
      if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
      e.preventDefault();
      const other = tabs[(tabs.indexOf(tab) + 1) % tabs.length];
      choose(other);
      $(`tab-${other}`).focus();
    });
  }
}

export function selectTab(tabs: string[], tab: string): void {
  for (const t of tabs) {
    const b = $(`tab-${t}`);
    const selected = t === tab;
    b.classList.toggle("active", selected);
    b.setAttribute("aria-selected", String(selected));
    b.tabIndex = selected ? 0 : -1;
  }
}

// The panel switch of a narrow screen: one button per panel title (none: hidden), the shown
// one pressed.
export function showPanelSwitch(box: HTMLElement, titles: string[], shown: number): void {
  box.hidden = titles.length === 0;
  if (box.hidden) return;
  if (box.children.length !== titles.length) {
    box.replaceChildren(
      ...titles.map((t, i) => {
        const b = document.createElement("button");
        b.type = "button";
        b.textContent = t || `Panel ${i + 1}`;
        b.dataset.panel = String(i);
        return b;
      }),
    );
  }
  [...box.children].forEach((b, i) => b.setAttribute("aria-pressed", String(i === shown)));
}
