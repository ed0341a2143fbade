// Runs before each end-to-end file, in its worker: the file's own stand-in and interface server on free ports,
// so that files running side by side (and other runs on this machine) never share a server.
import { spawn } from 'node:child_process';
import { afterAll } from 'vitest';
import { DIST, serverUrl, startSpaServer } from './global-setup';

interface Running {
  url: string;
  close(): Promise<void>;
}

/**
 * The stand-in in a process of its own: the window suites block their worker in screenshots and X tools, and a
 * stand-in on that worker's event loop would stall the shell's requests meanwhile.
 */
async function standinApart(): Promise<Running> {
  const child = spawn(process.execPath, ['--import', 'tsx', 'testing/standin/main.ts', '--port', '0', '--seed', 'empty', '--control'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise<string>((ok, fail) => {
    let out = '';
    child.stdout!.on('data', (chunk: Buffer) => {
      out += chunk.toString();
      const found = /listening at (http:\/\/\S+)/.exec(out);
      if (found) ok(found[1]);
    });
    child.once('exit', (code) => fail(new Error(`the stand-in ended before it listened (exit ${code}): ${out}`)));
  });
  child.stdout!.resume();
  return {
    url,
    close: () =>
      new Promise<void>((ok) => {
        if (child.exitCode !== null) return ok();
        child.once('exit', () => ok());
        child.kill('SIGTERM');
      }),
  };
}

async function standinHere(): Promise<Running> {
  const { startStandin } = await import('../../testing/standin/server');
  return startStandin({ port: 0, seed: 'empty' });
}

const standin = process.env.ORVEL_E2E_STANDIN_APART === '1' ? await standinApart() : await standinHere();
const spa = await startSpaServer(DIST, 0, standin.url);
process.env.ORVEL_E2E_STANDIN_URL = standin.url;
process.env.ORVEL_E2E_APP_URL = serverUrl(spa);

afterAll(async () => {
  const closed = new Promise<void>((ok) => spa.close(() => ok()));
  spa.closeAllConnections();
  await closed;
  await standin.close();
});
