// What the stand-in's request log keeps of a password or token.
import { createHash } from 'node:crypto';

/** A digest that tests can compare with the secret they sent, and with which nobody who reads the log can sign in. */
export function fingerprint(secret: string): string {
  return 'fp:' + createHash('sha256').update(secret).digest('hex').slice(0, 16);
}
