// The announcements overlay; it shows nothing until its screen is built.
export interface AnnouncementGateColors {
  surface: string;
  text: string;
  textMuted: string;
  accent: string;
  accentText: string;
}

export default function AnnouncementGate(_props: { colors: AnnouncementGateColors }) {
  return null;
}
