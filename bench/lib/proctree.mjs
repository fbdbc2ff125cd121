// What a process and every process below it cost, read from /proc: memory (USS, PSS, RSS from smaps_rollup),
// CPU time and context switches summed over every thread. WebKit runs the page and the network in child
// processes (grandchildren when its sandbox is on), so a figure for the app alone would miss most of it.
import { readFileSync, readdirSync } from 'node:fs';

function read(path) {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return null; // the process or thread has gone
  }
}

// /proc/<pid>/stat: the command name sits in parentheses and may hold spaces; fields after it are plain.
function statFields(pid) {
  const text = read(`/proc/${pid}/stat`);
  if (!text) return null;
  const close = text.lastIndexOf(')');
  return { comm: text.slice(text.indexOf('(') + 1, close), rest: text.slice(close + 2).split(' ') };
}

// The root and all its descendants: [{ pid, comm }].
export function processTree(rootPid) {
  const children = new Map();
  const names = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const fields = statFields(entry);
    if (!fields) continue;
    const pid = Number(entry);
    const ppid = Number(fields.rest[1]);
    names.set(pid, fields.comm);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(pid);
  }
  if (!names.has(rootPid)) return [];
  const out = [];
  const queue = [rootPid];
  while (queue.length) {
    const pid = queue.shift();
    out.push({ pid, comm: names.get(pid) });
    queue.push(...(children.get(pid) ?? []));
  }
  return out;
}

// Memory of one process in kB: USS (Private_Clean + Private_Dirty), PSS and RSS.
export function memoryOf(pid) {
  const text = read(`/proc/${pid}/smaps_rollup`);
  if (!text) return null;
  const field = (name) => Number(text.match(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
  return {
    uss: field('Private_Clean') + field('Private_Dirty'),
    pss: field('Pss'),
    rss: field('Rss'),
  };
}

// Memory of the whole tree in kB, and per process.
export function treeMemory(rootPid) {
  const total = { uss: 0, pss: 0, rss: 0 };
  const perProcess = [];
  for (const { pid, comm } of processTree(rootPid)) {
    const m = memoryOf(pid);
    if (!m) continue;
    perProcess.push({ pid, comm, ...m });
    for (const k of Object.keys(total)) total[k] += m[k];
  }
  return { ...total, perProcess };
}

// Every live thread of the tree: tid -> { cpuNs, switches }. CPU time from schedstat (nanoseconds on a CPU),
// switches voluntary + involuntary from the thread's status.
function threadCounters(rootPid) {
  const threads = new Map();
  for (const { pid, comm } of processTree(rootPid)) {
    let tids;
    try {
      tids = readdirSync(`/proc/${pid}/task`);
    } catch {
      continue;
    }
    for (const tid of tids) {
      const sched = read(`/proc/${pid}/task/${tid}/schedstat`);
      const status = read(`/proc/${pid}/task/${tid}/status`);
      if (!sched || !status) continue;
      const sw = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm'))?.[1] ?? 0);
      threads.set(`${pid}/${tid}`, {
        name: `${comm}/${status.match(/^Name:\s+(.*)$/m)?.[1] ?? tid}`,
        cpuNs: Number(sched.split(' ')[0]),
        switches: sw('voluntary_ctxt_switches') + sw('nonvoluntary_ctxt_switches'),
      });
    }
  }
  return threads;
}

// Accumulates CPU time and context switches of a tree over a stretch of time. Call sample() often (once a
// second): a thread's counters are only read while it lives, so a thread that ends loses what it did since
// the last sample. Threads that start during the stretch count from zero.
export class TreeCounter {
  constructor(rootPid) {
    this.rootPid = rootPid;
    this.first = new Map();
    this.last = new Map();
    this.startedAt = null;
    this.endedAt = null;
  }
  sample() {
    const now = process.hrtime.bigint();
    const threads = threadCounters(this.rootPid);
    if (this.startedAt === null) {
      this.startedAt = now;
      for (const [tid, c] of threads) this.first.set(tid, c);
    }
    for (const [tid, c] of threads) this.last.set(tid, c);
    this.endedAt = now;
  }
  // { seconds, cpuPercent (of one core), switchesPerMinute, threads, busiest: the threads that switched most,
  // perProcess: the same rates summed by process name }
  result() {
    let cpuNs = 0;
    let switches = 0;
    const perThread = [];
    for (const [tid, c] of this.last) {
      const f = this.first.get(tid) ?? { cpuNs: 0, switches: 0 };
      cpuNs += c.cpuNs - f.cpuNs;
      switches += c.switches - f.switches;
      perThread.push({ name: c.name, cpuNs: c.cpuNs - f.cpuNs, switches: c.switches - f.switches });
    }
    const seconds = Number(this.endedAt - this.startedAt) / 1e9;
    perThread.sort((a, b) => b.switches - a.switches);
    const perProcess = new Map();
    for (const t of perThread) {
      const name = t.name.slice(0, t.name.indexOf('/'));
      const p = perProcess.get(name) ?? { name, cpuNs: 0, switches: 0 };
      p.cpuNs += t.cpuNs;
      p.switches += t.switches;
      perProcess.set(name, p);
    }
    const rates = (t) => ({
      name: t.name,
      cpuPercent: (t.cpuNs / 1e9 / seconds) * 100,
      switchesPerMinute: (t.switches / seconds) * 60,
    });
    return {
      seconds,
      cpuPercent: (cpuNs / 1e9 / seconds) * 100,
      switchesPerMinute: (switches / seconds) * 60,
      threads: this.last.size,
      busiest: perThread.slice(0, 6).map(rates),
      allThreads: perThread.map(rates),
      perProcess: [...perProcess.values()].map(rates),
    };
  }
}

// Least-squares slope of ys over xs.
export function slope(xs, ys) {
  const n = xs.length;
  if (n < 2) return 0;
  const mx = xs.reduce((a, b) => a + b, 0) / n;
  const my = ys.reduce((a, b) => a + b, 0) / n;
  let num = 0;
  let den = 0;
  for (let i = 0; i < n; i++) {
    num += (xs[i] - mx) * (ys[i] - my);
    den += (xs[i] - mx) ** 2;
  }
  return den === 0 ? 0 : num / den;
}

export const mb = (kb) => kb / 1024;
