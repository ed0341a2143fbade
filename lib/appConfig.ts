// Build-time app configuration, read through the platform's constants service.
import Constants from 'expo-constants';
import appJson from '../app.json';

export const APP_NAME = 'Orvel';
/** The version of the build, kept in one place: app.json. */
export const APP_VERSION: string = appJson.expo.version;
export const APP_SCHEME = 'orvel';

/** The app version shown to the user, "?" when the build carries none. */
export function appVersion(): string {
  const config = Constants.expoConfig as { version?: string } | null | undefined;
  return config?.version || '?';
}

/** The transparent app icon, white mark on a transparent background. */
// eslint-disable-next-line @typescript-eslint/no-require-imports
export const iconTransparent = require('../assets/icon-transparent.png');
