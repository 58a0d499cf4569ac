// Processor time and memory of the window's processes, read from /proc: the
// host under the virtual display's helper and every process it started (the
// web and network processes). The one reader of /proc for the tests and the
// benchmarks.
import { readdirSync, readFileSync } from 'node:fs';

const TICKS_PER_SECOND = 100;
const PAGE_BYTES = 4096;

// One process as { pid, parent, group, name, seconds, resident }: user and
// system time together, and resident bytes. Throws when it has ended.
export function processInfo(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return {
    pid: Number(pid),
    name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
    parent: Number(fields[1]),
    group: Number(fields[2]),
    seconds: (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND,
    resident: Number(fields[21]) * PAGE_BYTES,
  };
}

function processes() {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      found.push(processInfo(name));
    } catch {
      // the process ended while the table was read
    }
  }
  return found;
}

// The processes of process group `group`.
export function groupProcesses(group) {
  return processes().filter((p) => p.group === group);
}

// The processes whose parent is `pid`.
export function childProcesses(pid) {
  return processes().filter((p) => p.parent === pid);
}

// The host in `all` under the virtual display's helper: the process of
// group `root` whose command is the executable.
const hostIn = (all, root) => all.find((p) => p.name === 'virelka' && p.group === root);

// The host's process id, or null before it has started.
export function hostUnder(root) {
  return hostIn(processes(), root)?.pid ?? null;
}

// A process and all its descendants.
function tree(all, pid) {
  const found = [];
  for (const stack = all.filter((p) => p.pid === pid); stack.length;) {
    const p = stack.pop();
    found.push(p);
    stack.push(...all.filter((c) => c.parent === p.pid));
  }
  return found;
}

// The processor seconds used so far by the host in process group `root`
// and by each of its descendants, by command name: { virelka: …,
// WebKitWebProcess: …, … }.
export function windowProcessTime(root) {
  const all = processes();
  const host = hostIn(all, root);
  if (!host) throw new Error(`no host process in group ${root}`);
  const times = {};
  for (const p of tree(all, host.pid)) times[p.name] = (times[p.name] || 0) + p.seconds;
  return times;
}

// What each process used between two readings.
export function timeBetween(before, after) {
  return Object.fromEntries(Object.entries(after).map(([name, s]) => [name, s - (before[name] || 0)]));
}

// Resident bytes of a process and of all its descendants.
export function treeResident(pid) {
  return tree(processes(), pid).reduce((sum, p) => sum + p.resident, 0);
}
