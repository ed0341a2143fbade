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
// Hosts of the AI provider presets and the start of a key shown as the key field's placeholder.
export const AI_OPENAI_HOST: string = process.env.EXPO_PUBLIC_ORVEL_AI_OPENAI_HOST ?? 'api.openai.com';
export const AI_MISTRAL_HOST: string = process.env.EXPO_PUBLIC_ORVEL_AI_MISTRAL_HOST ?? 'api.mistral.ai';
export const AI_GROQ_HOST: string = process.env.EXPO_PUBLIC_ORVEL_AI_GROQ_HOST ?? 'api.groq.com';
export const AI_OPENROUTER_HOST: string = process.env.EXPO_PUBLIC_ORVEL_AI_OPENROUTER_HOST ?? 'openrouter.ai';
export const AI_OLLAMA_HOST: string = process.env.EXPO_PUBLIC_ORVEL_AI_OLLAMA_HOST ?? 'localhost';
export const AI_KEY_PREFIX: string = process.env.EXPO_PUBLIC_ORVEL_AI_KEY_PREFIX ?? 'sk-';
export const APP_STORE_URL: string =
  process.env.EXPO_PUBLIC_ORVEL_APP_STORE_URL ?? 'https://apps.orvel.example/app-store';
export const GOOGLE_PLAY_URL: string =
  process.env.EXPO_PUBLIC_ORVEL_GOOGLE_PLAY_URL ?? 'https://apps.orvel.example/google-play';
/** Base address of the APT repository, without a trailing slash. */
export const PACKAGE_REPOSITORY: string =
  process.env.EXPO_PUBLIC_ORVEL_PACKAGE_REPOSITORY ?? 'https://packages.orvel.example';
