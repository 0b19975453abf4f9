// The page's system chooser: a search field over the library with its filtered list (a listbox the
// keyboard walks) and the names a link may use, read by the core in the worker. The hidden <select id="system"> stays the page's record of the chosen system:
// a choice here sets it and says "change", as a choice in the select itself did.
import type { SystemEntry } from "./core";
import type { FromWorker, ToWorker } from "./protocol";

type Found = Extract<FromWorker, { type: "systemFound" }>;

// Whether every word of the typed text (split at spaces, "/" and "+") is part of the system's
// names, case ignored; the window's chooser reads a text the same way.
export function systemMatches(s: SystemEntry, typed: string): boolean {
  const keys = s.keys.toLowerCase();
  return typed
    .toLowerCase()
    .split(/[\s/+]+/)
    .filter((w) => w !== "")
    .every((w) => keys.includes(w));
}

export class SystemChooser {
  private input: HTMLInputElement;
  private list: HTMLUListElement;
  private shown: SystemEntry[] = [];
  private active = -1;
  private nextId = 1;
  private waiting = new Map<number, (m: FromWorker) => void>();

  constructor(
    private select: HTMLSelectElement,
    private systems: SystemEntry[],
    private worker: Worker,
  ) {
    this.input = document.getElementById("system-search") as HTMLInputElement;
    this.list = document.getElementById("system-list") as HTMLUListElement;
    for (const s of systems) select.add(new Option(s.name, s.name));
    worker.addEventListener("message", (e: MessageEvent<FromWorker>) => {
      const m = e.data;
      if (m.type !== "systemFound") return;
      this.waiting.get(m.id)?.(m);
      this.waiting.delete(m.id);
    });
    this.input.addEventListener("input", () => this.filter(true));
    this.input.addEventListener("keydown", (e) => this.key(e));
    this.input.addEventListener("blur", () => {
      // A click in the list arrives after the field lost the focus.
      setTimeout(() => {
        if (document.activeElement !== this.input) this.close(true);
      }, 0);
    });
    this.list.addEventListener("mousedown", (e) => e.preventDefault()); // the focus stays in the field
    this.list.addEventListener("click", (e) => {
      const li = (e.target as HTMLElement).closest("li");
      if (li) this.choose(this.shown[Number(li.dataset.index)]);
    });
    this.show(select.value);
  }

  // The chosen system's name in the field, the list closed.
  show(name: string): void {
    this.input.value = name;
    this.close(false);
  }

  // The system a link names, in any form the core accepts ("acetone/water", CAS numbers), or null.
  find(name: string): Promise<string | null> {
    return this.ask({ type: "findSystem", id: 0, name }).then((m) => (m as Found).name);
  }

  private ask(m: ToWorker & { id: number }): Promise<FromWorker> {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.waiting.set(id, resolve);
      this.worker.postMessage({ ...m, id });
    });
  }

  private filter(open: boolean): void {
    const typed = this.input.value;
    this.shown = this.systems.filter((s) => systemMatches(s, typed));
    this.active = this.shown.length ? 0 : -1;
    this.list.replaceChildren(
      ...this.shown.map((s, i) => {
        const li = document.createElement("li");
        li.id = `system-option-${i}`;
        li.setAttribute("role", "option");
        li.dataset.index = String(i);
        li.textContent = s.name;
        return li;
      }),
    );
    if (open) this.open();
    this.mark();
  }

  private open(): void {
    this.list.hidden = false;
    this.input.setAttribute("aria-expanded", "true");
  }

  private close(restore: boolean): void {
    this.list.hidden = true;
    this.input.setAttribute("aria-expanded", "false");
    this.input.removeAttribute("aria-activedescendant");
    if (restore) this.input.value = this.select.value;
  }

  private mark(): void {
    this.list
      .querySelectorAll("li")
      .forEach((li, i) => li.setAttribute("aria-selected", String(i === this.active)));
    if (this.active < 0) {
      this.input.removeAttribute("aria-activedescendant");
      return;
    }
    const li = this.list.children[this.active] as HTMLElement;
    this.input.setAttribute("aria-activedescendant", li.id);
    li.scrollIntoView({ block: "nearest" });
  }

  private key(e: KeyboardEvent): void {
    if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      if (this.list.hidden) this.filter(true);
      else if (this.shown.length) {
        const step = e.key === "ArrowDown" ? 1 : -1;
        this.active = (this.active + step + this.shown.length) % this.shown.length;
        this.mark();
      }
      e.preventDefault();
    } else if (e.key === "Enter") {
      if (this.list.hidden) this.filter(false);
      const s = this.shown[this.active];
      if (s) this.choose(s);
      else this.close(true);
      e.preventDefault();
    } else if (e.key === "Escape") {
      this.close(true);
      e.preventDefault();
    }
  }

  private choose(s: SystemEntry): void {
    this.show(s.name);
    if (this.select.value === s.name) return;
    this.select.value = s.name;
    this.select.dispatchEvent(new Event("change"));
  }
}
