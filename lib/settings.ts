// Deployment settings compiled into the interface; scripts/build-web.mjs fills them from ORVEL_* variables.
export const OFFICIAL_SERVER: string =
  process.env.EXPO_PUBLIC_ORVEL_OFFICIAL_SERVER ?? 'https://api.orvel.example';
export const SSO_LOGIN_URL: string =
  process.env.EXPO_PUBLIC_ORVEL_SSO_LOGIN_URL ?? 'https://login.orvel.example/sso';
export const PUBLIC_WEB: string = process.env.EXPO_PUBLIC_ORVEL_PUBLIC_WEB ?? 'https://orvel.example';
export const DOWNLOAD_HOST: string =
  process.env.EXPO_PUBLIC_ORVEL_DOWNLOAD_HOST ?? 'https://download.orvel.example';
export const SUPPORT_EMAIL: string =
  process.env.EXPO_PUBLIC_ORVEL_SUPPORT_EMAIL ?? 'support@orvel.example';
