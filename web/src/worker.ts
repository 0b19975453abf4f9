// The column model's own thread: runs, pins and Design Insight sweeps, so that the page keeps
// answering keys while the model solves. A newer run replaces one still waiting; a sweep is made
// one point at a time, and a run or a stop asked for meanwhile is taken between two points.
import { loadCore, type Core } from "./core";
import { figureSvg, type Figure } from "./figure_svg";
import type { FromWorker, RunRequest, SweepRequest, TargetRequest, ToWorker } from "./protocol";

let core: Core | null = null;
const early: ToWorker[] = []; // what arrives while the model loads
let waitingRun: RunRequest | null = null;
let waitingSweep: SweepRequest | null = null;
let sweep: {
  req: SweepRequest;
  done: number;
  total: number;
  shownAt: number;
  progressAt: number;
} | null = null;
let stopWanted = false;
let waitingTarget: TargetRequest | null = null;
let target: { req: TargetRequest; shownAt: number } | null = null;
let targetStopWanted = false;
let targetTurn = false; // a sweep and a search under way take turns
let scheduled = false;

// A message to itself runs the next slice after the messages already waiting (a timeout would
// be clamped to 4 ms once nested).
const tick = new MessageChannel();
tick.port1.onmessage = () => {
  scheduled = false;
  work();
};
function schedule(): void {
  if (scheduled) return;
  scheduled = true;
  tick.port2.postMessage(null);
}

function post(m: FromWorker): void {
  (self as unknown as { postMessage(m: FromWorker): void }).postMessage(m);
}

function drawn(
  c: Core,
  fig: Figure | undefined,
  panel: number | null,
): { svg: string; fullSvg: string; titles: string[] } {
  if (!fig) return { svg: "", fullSvg: "", titles: [] };
  const fullSvg = figureSvg(c.figureMarks(fig, null));
  const titles = fig.panels.map((p) => p.title);
  // The whole figure travels once when it is what the page shows.
  return panel === null
    ? { svg: fullSvg, fullSvg: "", titles }
    : { fullSvg, titles, svg: figureSvg(c.figureMarks(fig, panel)) };
}

function handle(m: ToWorker): void {
  const c = core!;
  switch (m.type) {
    case "run":
      // A settled change that is superseded still counts as settled for the newer values.
      if (waitingRun?.keep) m.keep = true;
      waitingRun = m;
      break;
    case "check": {
      const r = c.run(m.settings, 0);
      post({ type: "checked", id: m.id, problems: r.problems });
      break;
    }
    case "pin":
      c.pin();
      break;
    case "clearPin":
      c.clearPin();
      break;
    case "sweep":
      waitingSweep = m;
      stopWanted = false;
      break;
    case "target":
      waitingTarget = m;
      targetStopWanted = false;
      break;
    case "findSystem":
      post({ type: "systemFound", id: m.id, name: c.findSystem(m.name) });
      break;
    case "stop":
      if (sweep?.req.id === m.id) stopWanted = true;
      if (waitingSweep?.id === m.id) waitingSweep = null;
      if (target?.req.id === m.id) targetStopWanted = true;
      if (waitingTarget?.id === m.id) waitingTarget = null;
      break;
  }
  schedule();
}

function doRun(c: Core, r: RunRequest): void {
  const t0 = performance.now();
  const result = c.run(r.settings, r.runNumber);
  const fig = result.figure;
  delete result.figure;
  post({
    type: "run",
    id: r.id,
    keep: r.keep,
    settings: r.settings,
    result,
    ...drawn(c, fig, r.panel),
    pinned: c.pinned(),
    workMs: performance.now() - t0,
  });
}

function sendInsight(c: Core, finished: boolean, stopped: boolean): void {
  const s = sweep!;
  const result = c.insightResult();
  const fig = result.figure;
  delete result.figure;
  post({
    type: "insight",
    id: s.req.id,
    result,
    ...drawn(c, fig, s.req.panel),
    done: s.done,
    total: s.total,
    finished,
    stopped,
  });
  s.shownAt = performance.now();
}

function work(): void {
  const c = core!;
  if (waitingRun) {
    const r = waitingRun;
    waitingRun = null;
    doRun(c, r);
  } else if (waitingSweep) {
    const req = waitingSweep;
    waitingSweep = null;
    const begun = c.insightBegin(req.settings, req.key, req.from, req.to, req.points);
    if (begun.problems.length) {
      sweep = null;
      post({
        type: "insight",
        id: req.id,
        result: { problems: begun.problems },
        svg: "",
        fullSvg: "",
        titles: [],
        done: 0,
        total: 0,
        finished: true,
        stopped: false,
      });
    } else {
      sweep = { req, done: 0, total: begun.points?.length ?? 0, shownAt: 0, progressAt: 0 };
      // The phase diagram and the run's limits at once; the sweep fills in.
      sendInsight(c, sweep.total === 0, false);
      if (sweep.total === 0) sweep = null;
    }
  } else if (waitingTarget) {
    const req = waitingTarget;
    waitingTarget = null;
    const begun = c.targetBegin(req.settings, req.key, req.value, req.vary);
    if (begun.problems.length) {
      target = null;
      post({ type: "target", id: req.id, result: begun, finished: true, stopped: false });
    } else {
      target = { req, shownAt: performance.now() };
    }
  } else if (target && (targetTurn || !sweep)) {
    targetTurn = false;
    const stopped = targetStopWanted;
    targetStopWanted = false;
    const finished = stopped || c.targetStep();
    if (finished || performance.now() - target.shownAt > 250) {
      post({ type: "target", id: target.req.id, result: c.targetResult(), finished, stopped });
      target.shownAt = performance.now();
    }
    if (finished) target = null;
  } else if (sweep) {
    targetTurn = true;
    if (stopWanted) {
      stopWanted = false;
      sendInsight(c, true, true);
      sweep = null;
    } else {
      const finished = c.insightStep();
      sweep.done++;
      // The progress follows ten times a second and the figure twice: each costs the page's
      // thread a redraw, which a key may have to wait for.
      const now = performance.now();
      if (now - sweep.progressAt > 100) {
        post({ type: "progress", id: sweep.req.id, done: sweep.done, total: sweep.total });
        sweep.progressAt = now;
      }
      if (finished || now - sweep.shownAt > 500) sendInsight(c, finished, false);
      if (finished) sweep = null;
    }
  }
  if (waitingRun || waitingSweep || sweep || waitingTarget || target) schedule();
}

self.onmessage = (e: MessageEvent<ToWorker>) => {
  if (core) handle(e.data);
  else early.push(e.data);
};

loadCore().then(
  (c) => {
    core = c;
    post({ type: "ready", table: c.table, systems: c.systems, modes: c.modes });
    for (const m of early.splice(0)) handle(m);
  },
  (e) => post({ type: "failed", message: String(e) }),
);
