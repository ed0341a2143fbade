// The first-run slides: the product, the GTD method, its steps, the board's columns, cards, teams and AI.
import { useState } from 'react';
import { Image, Pressable, ScrollView, Text, View } from 'react-native';
import { Feather } from '@expo/vector-icons';
import { useRouter } from 'expo-router';
import { useTranslation } from 'react-i18next';
import { useSafeAreaInsets } from 'react-native-safe-area-context';
import { iconTransparent } from '../lib/appConfig';
import { markOnboardingDone } from '../lib/onboarding';
import { readableOn } from '../lib/theme';
import { useColors } from '../session/theme';

type SlideType = 'text' | 'steps' | 'columns';
type FeatherName = React.ComponentProps<typeof Feather>['name'];

export const ONBOARDING_SLIDES: ReadonlyArray<{ key: string; type: SlideType; icon: FeatherName; alt: boolean }> = [
  { key: 'orvel', type: 'text', icon: 'sun', alt: false },
  { key: 'gtd', type: 'text', icon: 'book-open', alt: true },
  { key: 'workflow', type: 'steps', icon: 'check-square', alt: false },
  { key: 'columns', type: 'columns', icon: 'layout', alt: true },
  { key: 'cards', type: 'text', icon: 'edit-3', alt: false },
  { key: 'team', type: 'text', icon: 'users', alt: true },
  { key: 'ai', type: 'text', icon: 'zap', alt: false },
];

export const GTD_STEPS = ['capture', 'clarify', 'organize', 'review', 'act'] as const;

/** The columns' dots: fixed colours, the same in both themes. */
export const GTD_COLUMN_COLORS = {
  inbox: '#6B6B63',
  next: '#2563EB',
  urgent: '#A00000',
  someday: '#9CA3AF',
  waiting: '#D97706',
  done: '#16A34A',
} as const;

const LAST = ONBOARDING_SLIDES.length - 1;

export default function OnboardingScreen() {
  const router = useRouter();
  const { t } = useTranslation();
  const colors = useColors();
  const insets = useSafeAreaInsets();
  const [index, setIndex] = useState(0);
  const slide = ONBOARDING_SLIDES[index];
  const last = index === LAST;
  const background = slide.alt ? colors.surfaceAlt : colors.bg;
  const nextBackground = last ? colors.brand : colors.text;
  // White on the text colour is unreadable in the dark theme, and the dim colour is too faint for "Skip".
  const nextLabel = readableOn(nextBackground, colors.white, colors.bg);
  const skipLabel = readableOn(background, colors.textDim, colors.textMuted);

  const finish = () => {
    // Marked done in memory at once; the sign-in screen need not wait for the write.
    void markOnboardingDone();
    router.replace('/(auth)/login');
  };

  return (
    <View testID={`onboarding-slide-${slide.key}`} style={{ flex: 1, backgroundColor: background }}>
      <ScrollView
        showsVerticalScrollIndicator={false}
        contentContainerStyle={{
          flexGrow: 1,
          paddingHorizontal: 28,
          paddingTop: insets.top + 56,
          paddingBottom: 24,
          alignItems: 'center',
          justifyContent: 'center',
        }}
      >
        <View style={{ width: '100%', maxWidth: 560, alignItems: 'center' }}>
          <Image source={iconTransparent} style={{ width: 46, height: 46, opacity: 0.12 }} resizeMode="contain" />
          <View
            style={{
              width: 104,
              height: 104,
              borderRadius: 26,
              backgroundColor: colors.dangerBg,
              alignItems: 'center',
              justifyContent: 'center',
              marginTop: 16,
            }}
          >
            <Feather name={slide.icon} size={56} color={slide.alt ? colors.text : colors.brand} />
          </View>
          <Text
            accessibilityRole="header"
            style={{ fontSize: 24, fontWeight: '800', textAlign: 'center', letterSpacing: -0.5, color: colors.text, marginTop: 24, marginBottom: 16 }}
          >
            {t(`onboarding.${slide.key}.title`)}
          </Text>
          {slide.type === 'text' ? (
            <Text style={{ fontSize: 15, color: colors.textMuted, textAlign: 'center', lineHeight: 23 }}>
              {t(`onboarding.${slide.key}.body`)}
            </Text>
          ) : null}
          {slide.type === 'steps' ? (
            <View style={{ width: '100%', gap: 10 }}>
              {GTD_STEPS.map((step, i) => (
                <View key={step} style={{ flexDirection: 'row', gap: 12, alignItems: 'flex-start' }}>
                  <View
                    style={{
                      width: 28,
                      height: 28,
                      borderRadius: 14,
                      backgroundColor: colors.brand,
                      alignItems: 'center',
                      justifyContent: 'center',
                    }}
                  >
                    <Text style={{ fontSize: 13, fontWeight: '800', color: colors.white }}>{i + 1}</Text>
                  </View>
                  <View style={{ flex: 1 }}>
                    <Text style={{ fontSize: 14, fontWeight: '700', color: colors.text }}>
                      {t(`onboarding.workflow.steps.${step}.name`)}
                    </Text>
                    <Text style={{ fontSize: 13, color: colors.textMuted, lineHeight: 19 }}>
                      {t(`onboarding.workflow.steps.${step}.desc`)}
                    </Text>
                  </View>
                </View>
              ))}
            </View>
          ) : null}
          {slide.type === 'columns' ? (
            <>
              <Text style={{ fontSize: 14, color: colors.textMuted, textAlign: 'center', lineHeight: 21, marginBottom: 18 }}>
                {t('onboarding.columns.intro')}
              </Text>
              <View style={{ width: '100%', gap: 8 }}>
                {(Object.keys(GTD_COLUMN_COLORS) as Array<keyof typeof GTD_COLUMN_COLORS>).map((col) => (
                  <View key={col} style={{ flexDirection: 'row', gap: 12, alignItems: 'flex-start' }}>
                    <View
                      testID={`column-dot-${col}`}
                      style={{ width: 10, height: 10, borderRadius: 5, marginTop: 5, backgroundColor: GTD_COLUMN_COLORS[col] }}
                    />
                    <View style={{ flex: 1 }}>
                      <Text style={{ fontSize: 12, fontWeight: '800', letterSpacing: 0.5, color: colors.text }}>
                        {t(`onboarding.columns.items.${col}.name`)}
                      </Text>
                      <Text style={{ fontSize: 13, color: colors.textMuted, lineHeight: 18 }}>
                        {t(`onboarding.columns.items.${col}.desc`)}
                      </Text>
                    </View>
                  </View>
                ))}
              </View>
            </>
          ) : null}
        </View>
      </ScrollView>

      <View style={{ paddingHorizontal: 24, paddingTop: 12, paddingBottom: insets.bottom + 20 }}>
        <View style={{ flexDirection: 'row', justifyContent: 'center', gap: 6 }}>
          {ONBOARDING_SLIDES.map((s, i) => (
            <View
              key={s.key}
              style={{
                width: i === index ? 18 : 6,
                height: 6,
                borderRadius: 3,
                backgroundColor: i === index ? colors.brand : colors.border,
              }}
            />
          ))}
        </View>
        <View style={{ flexDirection: 'row', gap: 10, marginTop: 16, width: '100%', maxWidth: 560, alignSelf: 'center' }}>
          <Pressable
            accessibilityRole="button"
            accessibilityLabel={t('a11y.previousStep')}
            disabled={index === 0}
            onPress={() => setIndex((i) => (i > 0 ? i - 1 : i))}
            style={{
              width: 52,
              height: 52,
              borderRadius: 14,
              backgroundColor: colors.surfaceAlt,
              alignItems: 'center',
              justifyContent: 'center',
              opacity: index === 0 ? 0 : 1,
            }}
          >
            <Feather name="arrow-left" size={20} color={colors.text} />
          </Pressable>
          <Pressable
            accessibilityRole="button"
            testID="onboarding-next"
            onPress={() => (last ? finish() : setIndex((i) => Math.min(i + 1, LAST)))}
            style={{
              flex: 1,
              borderRadius: 14,
              paddingVertical: 16,
              backgroundColor: nextBackground,
              flexDirection: 'row',
              alignItems: 'center',
              justifyContent: 'center',
              gap: 8,
            }}
          >
            <Text style={{ fontSize: 16, fontWeight: '700', color: nextLabel }}>
              {last ? t('onboarding.start') : t('onboarding.next')}
            </Text>
            {last ? null : <Feather name="arrow-right" size={18} color={nextLabel} />}
          </Pressable>
          {/* As wide as the previous button: the next button stays on the centre the dots and the text share. */}
          <View style={{ width: 52 }} />
        </View>
      </View>

      <Pressable
        accessibilityRole="button"
        onPress={finish}
        style={{ position: 'absolute', top: insets.top + 12, right: 20, padding: 4 }}
      >
        <Text style={{ fontSize: 13, fontWeight: '600', color: skipLabel }}>{t('onboarding.skip')}</Text>
      </Pressable>
    </View>
  );
}
