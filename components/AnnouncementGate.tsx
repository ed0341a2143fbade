// The announcements overlay: at each start, the first announcement this device has not seen, in a bottom sheet.
import { useEffect, useState } from 'react';
import { Pressable, Text, View } from 'react-native';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import {
  LABEL_LATER,
  mainButtonLabel,
  markAnnouncementSeen,
  nextUnseenAnnouncement,
} from '../lib/announcements';
import { ouvrirLien } from '../lib/links';
import { dialogRole, useDialog } from '../lib/modalView';
import type { Announcement } from '../lib/types';
import { ModalLayer } from './ModalLayer';

export interface AnnouncementGateColors {
  surface: string;
  text: string;
  textMuted: string;
  accent: string;
  accentText: string;
}

export function AnnouncementModal({
  announcement,
  colors,
  onClose,
}: {
  announcement: Announcement;
  colors: AnnouncementGateColors;
  onClose: () => void;
}) {
  const insets = useSafeAreaInsets();
  // Escape closes it like "Plus tard", over whatever is open beneath.
  const dialog = useDialog<View>(true, onClose);
  const url = announcement.cta_url;
  const main = () => {
    onClose();
    if (url) void ouvrirLien(url);
  };
  return (
    <ModalLayer animationType="fade" onRequestClose={onClose}>
      {/* A press on the backdrop does nothing: the sheet closes only through its buttons. */}
      <View testID="announcement-backdrop" style={{ flex: 1, backgroundColor: 'rgba(0,0,0,0.6)', justifyContent: 'flex-end' }}>
        <View
          ref={dialog}
          testID="announcement"
          accessibilityViewIsModal
          {...dialogRole(announcement.title)}
          style={{
            backgroundColor: colors.surface,
            borderTopLeftRadius: 24,
            borderTopRightRadius: 24,
            paddingTop: 32,
            paddingHorizontal: 24,
            paddingBottom: Math.max(24, insets.bottom + 12),
            alignItems: 'center',
          }}
        >
          {announcement.icon ? (
            <Text importantForAccessibility="no" aria-hidden style={{ fontSize: 44, marginBottom: 8, color: colors.text }}>
              {announcement.icon}
            </Text>
          ) : null}
          <Text accessibilityRole="header" style={{ fontSize: 18, fontWeight: '600', color: colors.text, textAlign: 'center' }}>
            {announcement.title}
          </Text>
          <Text style={{ fontSize: 15, lineHeight: 22, color: colors.text, textAlign: 'center', marginTop: 8 }}>
            {announcement.body}
          </Text>
          <Pressable
            accessibilityRole="button"
            onPress={main}
            style={{
              marginTop: 24,
              alignSelf: 'stretch',
              height: 52,
              borderRadius: 14,
              backgroundColor: colors.accent,
              alignItems: 'center',
              justifyContent: 'center',
            }}
          >
            <Text style={{ fontSize: 15, fontWeight: '600', letterSpacing: 0.3, color: colors.accentText }}>
              {mainButtonLabel(announcement)}
            </Text>
          </Pressable>
          {url ? (
            <Pressable
              accessibilityRole="button"
              accessibilityLabel={LABEL_LATER}
              onPress={onClose}
              style={{ minHeight: 44, alignItems: 'center', justifyContent: 'center', marginTop: 4, paddingHorizontal: 16 }}
            >
              <Text style={{ fontSize: 14, color: colors.textMuted }}>{LABEL_LATER}</Text>
            </Pressable>
          ) : null}
        </View>
      </View>
    </ModalLayer>
  );
}

export default function AnnouncementGate({ colors }: { colors: AnnouncementGateColors }) {
  const [announcement, setAnnouncement] = useState<Announcement | null>(null);
  useEffect(() => {
    let alive = true;
    void nextUnseenAnnouncement().then((a) => {
      if (alive && a) setAnnouncement(a);
    });
    return () => {
      alive = false;
    };
  }, []);
  if (!announcement) return null;
  const close = () => {
    void markAnnouncementSeen(announcement.id);
    setAnnouncement(null);
  };
  return <AnnouncementModal announcement={announcement} colors={colors} onClose={close} />;
}
