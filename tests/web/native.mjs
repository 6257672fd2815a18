// The native program's drive mode as a child process: one command line in, one answer out.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

export class NativeDrive {
  constructor(program, { dataDir, seed, cwd }) {
    this.proc = spawn(program, ['--drive', '--data-dir', dataDir, '--seed', String(seed)], { cwd, stdio: ['pipe', 'pipe', 'inherit'] });
    this.lines = createInterface({ input: this.proc.stdout });
    this.waiting = [];
    this.lines.on('line', (l) => this.waiting.shift()?.(l));
  }
  send(line) {
    return new Promise((resolve) => {
      this.waiting.push((l) => resolve(JSON.parse(l)));
      this.proc.stdin.write(line + '\n');
    });
  }
  async quit() {
    this.proc.stdin.write('quit\n');
    this.proc.stdin.end();
    await new Promise((r) => this.proc.once('exit', r));
  }
}

// The node of the state's stage at a dotted path of names, or null.
export function findNode(stage, path) {
  let nodes = stage;
  let found = null;
  for (const name of path.split('.')) {
    found = null;
    const stack = [...nodes];
    while (stack.length) {
      const n = stack.shift();
      if (n.name === name) {
        found = n;
        break;
      }
      stack.push(...(n.children || []));
    }
    if (!found) return null;
    nodes = found.children || [];
  }
  return found;
}

// Where a tap on the control at `path` lands on the stage, checked on the native program:
// a point just inside the control's corner that `tapat` finds the control at. The tap is
// then made.
export async function tapPoint(drive, path) {
  const state = await drive.send('state');
  const node = findNode(state.stage, path);
  if (!node) throw new Error(`native: no ${path} on the stage`);
  const point = [node.x + 12, node.y + 12];
  const answer = await drive.send(`tapat ${point[0]} ${point[1]}`);
  const tapped = answer.tapped ?? '';
  if (tapped !== path && !tapped.endsWith('.' + path) && !path.endsWith(tapped || '\0')) {
    throw new Error(`native: a tap at ${point} reached ${tapped || 'nothing'}, not ${path}`);
  }
  return point;
}
