// Processor time of the window's processes, read from /proc: the host under
// the virtual display's wrapper and every process it started (the web and
// network processes).
import { readdirSync, readFileSync } from 'node:fs';

const TICKS_PER_SECOND = 100;

// Each process as { pid, parent, group, name, seconds } (user and system
// time together).
function processes() {
  const found = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      found.push({
        pid: Number(name),
        name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
        parent: Number(fields[1]),
        group: Number(fields[2]),
        seconds: (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND,
      });
    } catch {
      // the process ended while the table was read
    }
  }
  return found;
}

// The processor seconds used so far by the host in process group `root`
// and by each of its descendants, by command name: { virelka: …,
// WebKitWebProcess: …, … }.
export function windowProcessTime(root) {
  const all = processes();
  const host = all.find((p) => p.name === 'virelka' && p.group === root);
  if (!host) throw new Error(`no host process in group ${root}`);
  const times = {};
  for (const stack = [host]; stack.length;) {
    const p = stack.pop();
    times[p.name] = (times[p.name] || 0) + p.seconds;
    stack.push(...all.filter((c) => c.parent === p.pid));
  }
  return times;
}

// What each process used between two readings.
export function timeBetween(before, after) {
  return Object.fromEntries(Object.entries(after).map(([name, s]) => [name, s - (before[name] || 0)]));
}
