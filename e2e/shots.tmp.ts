import { startStandin } from '../testing/standin/server';
import { startSpaServer } from './support/global-setup';
import { launchBrowser, openApp, ALICE } from './support/browser';
import { resolve } from 'node:path';

const routes = (process.argv[2] ?? '/notifications,/projects,/admin').split(',');
(async () => {
  const st = await startStandin({ port: Number(process.env.ORVEL_TEST_STANDIN_PORT), seed: 'demo' });
  const spa = await startSpaServer(resolve('dist'), Number(process.env.ORVEL_TEST_APP_PORT));
  const b = await launchBrowser();
  try {
    for (const r of routes) {
      const app = await openApp(b.browser, { signedIn: ALICE, path: r });
      await app.page.waitForTimeout(2500);
      const name = r.replace(/[^a-z0-9]+/gi, '_');
      await app.page.screenshot({ path: `/tmp/pshots/${name}.png` });
      console.log(r, app.errors.slice(0, 5));
      await app.close();
    }
  } finally {
    await b.close();
    spa.close();
    await st.close();
  }
})();
