// Small rules of the profile tab and its pages.
import { LANGUAGES } from '../i18n';
import { PUBLIC_WEB, SSO_LOGIN_URL } from './settings';

export const MIN_PASSWORD_UNITS = 8;

/** The uploaded file's name: "avatar." and the picked file's extension, "jpg" when it has none. */
export function avatarFileName(pickedName: string | null | undefined): string {
  const name = pickedName ?? '';
  const dot = name.lastIndexOf('.');
  return `avatar.${dot >= 0 ? name.slice(dot + 1) : 'jpg'}`;
}

export function avatarMimeType(pickedType: string | null | undefined): string {
  return pickedType || 'image/jpeg';
}

/** The translation key of what is wrong with the password form, or null when it may be sent. */
export function passwordProblem(current: string, next: string): string | null {
  if (!current || !next) return 'settings.fillAllFields';
  // Counted in UTF-16 units, as typed: no trimming.
  if (next.length < MIN_PASSWORD_UNITS) return 'settings.minChars';
  return null;
}

/** The language code without its region: "pt-BR" gives "pt", none gives "en". */
export function baseLanguage(code: string | null | undefined): string {
  if (!code) return 'en';
  const base = code.split('-')[0];
  return base || 'en';
}

/** The language row's value: the language's name, else its code in capitals. */
export function languageName(code: string | null | undefined): string {
  const base = baseLanguage(code);
  return LANGUAGES.find((l) => l.code === base)?.label ?? base.toUpperCase();
}

/**
 * The address on the host of `base` with `path` appended to its own path. The scheme is the configured
 * one: the official addresses are https already, and a demo's plain-http host has no https to offer.
 */
export function pageOf(base: string, path: string): string {
  try {
    const u = new URL(base);
    return `${u.protocol}//${u.host}${u.pathname.replace(/\/+$/, '')}${path}`;
  } catch {
    return base + path;
  }
}

function originOf(address: string): string {
  try {
    return new URL(address).origin;
  } catch {
    return address;
  }
}

export function hostOf(address: string): string {
  try {
    return new URL(address).host;
  } catch {
    return address;
  }
}

export const PRIVACY_URL = pageOf(PUBLIC_WEB, '/privacy.html');
export const OFFICIAL_SITE_URL = pageOf(PUBLIC_WEB, '/');
export const PUBLIC_WEB_HOST = hostOf(PUBLIC_WEB);
export const SSO_HOST = hostOf(SSO_LOGIN_URL);
export const SSO_PROFILE_URL = pageOf(originOf(SSO_LOGIN_URL), '/profile');
