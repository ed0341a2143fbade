// Runs before each end-to-end file, in its worker: the file's own stand-in and interface server on free ports,
// so that files running side by side (and other runs on this machine) never share a server.
import { afterAll } from 'vitest';
import { DIST, serverUrl, startSpaServer } from './global-setup';

const { startStandin } = await import('../../testing/standin/server');
const standin = await startStandin({ port: 0, seed: 'empty' });
const spa = await startSpaServer(DIST, 0, standin.url);
process.env.ORVEL_E2E_STANDIN_URL = standin.url;
process.env.ORVEL_E2E_APP_URL = serverUrl(spa);

afterAll(async () => {
  const closed = new Promise<void>((ok) => spa.close(() => ok()));
  spa.closeAllConnections();
  await closed;
  await standin.close();
});
