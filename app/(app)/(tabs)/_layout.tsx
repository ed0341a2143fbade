// The bottom tab bar: four buttons, two routes reached only by navigation.
import { useRef, type ReactNode } from 'react';
import { View } from 'react-native';
import { useIsFocused } from 'expo-router';
import Tabs from 'expo-router/js-tabs';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { useTranslation } from 'react-i18next';
import { useColors } from '../../../session/theme';
import { useUnreadCount } from '../../../queries/notifications';
import { NotificationsTabIcon, TabIcon, TabLabel, texteBadge } from '../../../components/TabIcon';
import { useInert } from '../../../lib/outOfReach';

/** A visited screen stays mounted behind the current one: out of reach while it is not the one shown. */
function TabScreen({ children }: { children: ReactNode }) {
  const root = useRef<View>(null);
  useInert(root, !useIsFocused());
  return (
    <View ref={root} style={{ flex: 1 }}>
      {children}
    </View>
  );
}

const screenLayout = ({ children }: { children: ReactNode }) => <TabScreen>{children}</TabScreen>;

export default function TabsLayout() {
  const insets = useSafeAreaInsets();
  const { t } = useTranslation();
  const colors = useColors();
  const unreadCount = useUnreadCount();
  // The glyphs and the badge are hidden from assistive technology: the name says the label, then the count once.
  const badge = texteBadge(unreadCount);

  return (
    <Tabs
      screenLayout={screenLayout}
      screenOptions={{
        headerShown: false,
        tabBarStyle: {
          backgroundColor: colors.bg,
          borderTopWidth: 1,
          borderTopColor: colors.border,
          height: 56 + insets.bottom,
          paddingBottom: insets.bottom,
        },
        tabBarItemStyle: { justifyContent: 'flex-end', paddingBottom: 6 },
      }}
    >
      <Tabs.Screen
        name="tasks"
        options={{
          tabBarIcon: ({ focused }) => (
            <TabIcon name="checkbox-outline" focusedName="checkbox" focused={focused} colors={colors} />
          ),
          tabBarLabel: ({ focused }) => <TabLabel label={t('tabs.tasks')} focused={focused} colors={colors} />,
          tabBarAccessibilityLabel: t('tabs.tasks'),
        }}
      />
      <Tabs.Screen
        name="calendar"
        options={{
          tabBarIcon: ({ focused }) => (
            <TabIcon name="calendar-outline" focusedName="calendar" focused={focused} colors={colors} />
          ),
          tabBarLabel: ({ focused }) => <TabLabel label={t('tabs.calendar')} focused={focused} colors={colors} />,
          tabBarAccessibilityLabel: t('tabs.calendar'),
        }}
      />
      <Tabs.Screen
        name="notifications"
        options={{
          tabBarIcon: ({ focused }) => (
            <NotificationsTabIcon focused={focused} colors={colors} unreadCount={unreadCount} />
          ),
          tabBarLabel: ({ focused }) => (
            <TabLabel label={t('tabs.notifications')} focused={focused} colors={colors} />
          ),
          tabBarAccessibilityLabel: badge ? `${t('tabs.notifications')}, ${badge}` : t('tabs.notifications'),
        }}
      />
      <Tabs.Screen
        name="settings"
        options={{
          tabBarIcon: ({ focused }) => (
            <TabIcon name="person-outline" focusedName="person" focused={focused} colors={colors} />
          ),
          tabBarLabel: ({ focused }) => <TabLabel label={t('tabs.settings')} focused={focused} colors={colors} />,
          tabBarAccessibilityLabel: t('tabs.settings'),
        }}
      />
      <Tabs.Screen name="projects" options={{ href: null }} />
      <Tabs.Screen name="search" options={{ href: null }} />
    </Tabs>
  );
}
