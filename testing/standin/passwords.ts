// The stand-in keeps no password, only a salted scrypt hash of it: its state file gives none away.
import { randomBytes, scryptSync, timingSafeEqual } from 'node:crypto';

const KEY_BYTES = 32;

/** "scrypt:<salt>:<key>", both in base64, with a salt of its own. */
export function hashPassword(password: string): string {
  const salt = randomBytes(16);
  return `scrypt:${salt.toString('base64')}:${scryptSync(password, salt, KEY_BYTES).toString('base64')}`;
}

/** Whether `password` is the one `hash` was made from; never for an account without one (null). */
export function passwordMatches(hash: string | null, password: string): boolean {
  const [kind, salt, key, ...rest] = (hash ?? '').split(':');
  const expected = Buffer.from(key ?? '', 'base64');
  if (kind !== 'scrypt' || !salt || rest.length || expected.length !== KEY_BYTES) return false;
  return timingSafeEqual(scryptSync(password, Buffer.from(salt, 'base64'), KEY_BYTES), expected);
}
