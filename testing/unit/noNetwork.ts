// Unit tests reach no host but this machine's own servers (the stand-in's contract tests): any other
// request fails at once, naming its address, instead of leaving the machine.
const LOOPBACK = new Set(['127.0.0.1', 'localhost', '[::1]', '::1']);
const realFetch = globalThis.fetch;

function addressOf(input: unknown): string {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  return String((input as { url?: unknown } | null)?.url ?? input);
}

globalThis.fetch = (async (input: Parameters<typeof fetch>[0], init?: RequestInit) => {
  const address = addressOf(input);
  let host = '';
  try {
    host = new URL(address).hostname;
  } catch {
    // A relative address would go to the test page's own origin: not a network host.
  }
  if (host && !LOOPBACK.has(host)) {
    // Said as well as thrown: code under test often swallows a failed request.
    console.error(`unit tests reach no network: ${address}`);
    throw new TypeError(`unit tests reach no network: ${address}`);
  }
  return realFetch(input, init);
}) as typeof fetch;
