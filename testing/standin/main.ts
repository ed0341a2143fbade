// Command line: npm run standin -- --port N [--seed demo|empty] [--state FILE] [--control]
// --control serves /__control/, which drives the whole world: only the test suites pass it, never the demo.
import { startStandin } from './server';
import { ALICE, BOB } from './seed';
import { DEFAULT_AI_KEY } from './ai';
import { StateFileError } from './state';

function arg(name: string): string | undefined {
  const i = process.argv.indexOf(`--${name}`);
  if (i >= 0) return process.argv[i + 1];
  const eq = process.argv.find((a) => a.startsWith(`--${name}=`));
  return eq?.slice(name.length + 3);
}

async function main() {
  const portText = arg('port') ?? '8787';
  const port = Number(portText);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`stand-in: invalid port "${portText}"`);
    process.exit(2);
  }
  const seed = arg('seed') ?? 'demo';
  if (seed !== 'demo' && seed !== 'empty') {
    console.error(`stand-in: unknown seed "${seed}" (use demo or empty)`);
    process.exit(2);
  }
  const stateFile = arg('state');
  if (stateFile === '' || (process.argv.includes('--state') && stateFile === undefined)) {
    console.error('stand-in: --state needs a file name');
    process.exit(2);
  }
  try {
    const control = process.argv.includes('--control');
    const { url, close } = await startStandin({ port, seed, stateFile, control });
    console.log(`Orvel stand-in server (a local stand-in for the real service) listening at ${url}`);
    console.log(`  seed: ${seed}; sign in with ${ALICE.email} / ${ALICE.password} (admin) or ${BOB.email} / ${BOB.password}`);
    if (stateFile) console.log(`  state kept in ${stateFile} (the seed applies only when the file does not exist)`);
    console.log(
      `  AI provider: ${url}/ai/v1 with key ${DEFAULT_AI_KEY}; ` +
        (control ? `controls under ${url}/__control/` : 'no control routes (tests start it with --control)'),
    );
    // close() writes the state file before it returns; the process need not wait for the sockets to wind down.
    const stop = () => {
      void close();
      process.exit(0);
    };
    process.on('SIGINT', stop);
    process.on('SIGTERM', stop);
  } catch (e) {
    const err = e as NodeJS.ErrnoException;
    if (e instanceof StateFileError) {
      console.error(`stand-in: the state file ${stateFile} is unusable: ${err.message}; it was left as it is (move it away to start from the seed)`);
      process.exit(2);
    }
    if (err.code === 'EADDRINUSE') console.error(`stand-in: port ${port} on 127.0.0.1 is already in use`);
    else console.error(`stand-in: cannot start: ${err.message}`);
    process.exit(1);
  }
}

void main();
