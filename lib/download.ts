// The download page's rules: the platforms, the visitor's own, the manifest's entries and the APT lines.
import { DOWNLOAD_HOST, PACKAGE_REPOSITORY } from './settings';
import type { ReleaseFile } from './types';

export const MANIFEST_URL = `${DOWNLOAD_HOST}/orvel/latest.json`;

export type PlatformKey =
  | 'windows_x64'
  | 'macos_arm64'
  | 'macos_x64'
  | 'linux_x64_deb'
  | 'linux_arm64_deb'
  | 'linux_x64_appimage'
  | 'linux_arm64_appimage';

export const PLATFORMS: ReadonlyArray<{ key: PlatformKey; label: string }> = [
  { key: 'windows_x64', label: 'Windows' },
  { key: 'macos_arm64', label: 'macOS (Apple Silicon)' },
  { key: 'macos_x64', label: 'macOS (Intel)' },
  { key: 'linux_x64_deb', label: 'Linux x64' },
  { key: 'linux_arm64_deb', label: 'Linux ARM64' },
];

export const APPIMAGE_ALTERNATES: Partial<Record<PlatformKey, PlatformKey>> = {
  linux_x64_deb: 'linux_x64_appimage',
  linux_arm64_deb: 'linux_arm64_appimage',
};

export const COPY_MARK_MS = 2000;

interface NavigatorLike {
  platform?: string;
  userAgent?: string;
  userAgentData?: { getHighEntropyValues?: (hints: string[]) => Promise<{ architecture?: string }> };
}

/** The visitor's platform, from the navigator's data. */
export async function detectPlatformKey(nav: NavigatorLike | null | undefined = globalThis.navigator): Promise<PlatformKey> {
  if (!nav) return 'windows_x64';
  const platform = (nav.platform ?? '').toLowerCase();
  const ua = (nav.userAgent ?? '').toLowerCase();
  if (platform.includes('mac') || ua.includes('mac os x')) {
    const data = nav.userAgentData;
    if (data && typeof data.getHighEntropyValues === 'function') {
      try {
        const { architecture } = await data.getHighEntropyValues(['architecture']);
        return architecture === 'arm' ? 'macos_arm64' : 'macos_x64';
      } catch {
        return 'macos_arm64';
      }
    }
    return 'macos_arm64';
  }
  if (platform.includes('linux') && !ua.includes('android')) {
    return ua.includes('arm') || ua.includes('aarch64') ? 'linux_arm64_deb' : 'linux_x64_deb';
  }
  return 'windows_x64';
}

/** The manifest's build for a key; an entry without a text address counts as no build. */
export function entryFor(manifest: unknown, key: string): ReleaseFile | null {
  if (!manifest || typeof manifest !== 'object') return null;
  const files = (manifest as { files?: unknown }).files;
  if (!files || typeof files !== 'object' || Array.isArray(files)) return null;
  const entry = (files as Record<string, unknown>)[key];
  if (!entry || typeof entry !== 'object') return null;
  const { url, version } = entry as { url?: unknown; version?: unknown };
  if (typeof url !== 'string' || url === '') return null;
  return { url, version: typeof version === 'string' ? version : version == null ? '' : String(version) };
}

/** The three commands that add the package repository and install the Debian package. */
export function aptCommands(key: PlatformKey, repository: string = PACKAGE_REPOSITORY): string[] {
  const arch = key === 'linux_arm64_deb' ? 'arm64' : 'amd64';
  return [
    `curl -fsSL ${repository}/KEY.gpg | sudo gpg --dearmor -o /etc/apt/keyrings/marrowvale.gpg`,
    `echo "deb [arch=${arch} signed-by=/etc/apt/keyrings/marrowvale.gpg] ${repository} stable main" | sudo tee /etc/apt/sources.list.d/marrowvale.list`,
    'sudo apt update && sudo apt install orvel',
  ];
}

export function isDebianKey(key: string): boolean {
  return key === 'linux_x64_deb' || key === 'linux_arm64_deb';
}
