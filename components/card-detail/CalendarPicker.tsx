// Month grid date picker: weeks start on Monday; a day press saves at once.
import { useState } from 'react';
import { Pressable, StyleSheet, Text, View } from 'react-native';
import { useTranslation } from 'react-i18next';
import i18n from '../../i18n';
import { useColors } from '../../session/theme';
import { dayValue, monthGrid, sameLocalDay, shiftMonth } from '../../lib/board/calendar';

export interface CalendarPickerProps {
  value?: number | null;
  onChange: (ms: number) => void;
  onClear: () => void;
  onCancel: () => void;
}

function asArray(v: unknown, length: number): string[] {
  return Array.isArray(v) && v.length === length ? v.map(String) : Array.from({ length }, (_, i) => String(i + 1));
}

export function CalendarPicker({ value, onChange, onClear, onCancel }: CalendarPickerProps) {
  const c = useColors();
  const { t } = useTranslation(undefined, { i18n });
  const hasValue = typeof value === 'number';
  const start = new Date(hasValue ? value : Date.now());
  const [shown, setShown] = useState({ year: start.getFullYear(), month: start.getMonth() });
  const [selected, setSelected] = useState<number | null>(hasValue ? dayValue(start.getFullYear(), start.getMonth(), start.getDate()) : null);
  const months = asArray(t('calendar.months', { returnObjects: true }), 12);
  const initials = asArray(t('calendarPicker.dayInitials', { returnObjects: true }), 7);
  const today = new Date();
  const cells = monthGrid(shown.year, shown.month);

  const pick = (day: number) => {
    const v = dayValue(shown.year, shown.month, day);
    setSelected(v);
    onChange(v);
  };

  return (
    <View testID="calendar-picker" style={styles.root}>
      <View style={styles.nav}>
        <Pressable style={[styles.navBtn, { backgroundColor: c.surfaceAlt }]} onPress={() => setShown((s) => shiftMonth(s, -1))} accessibilityLabel={t('a11y.previousMonth')} accessibilityRole="button">
          <Text style={{ color: c.text, fontSize: 18 }}>‹</Text>
        </Pressable>
        <Text style={[styles.month, { color: c.text }]} testID="calendar-month">
          {months[shown.month]} {shown.year}
        </Text>
        <Pressable style={[styles.navBtn, { backgroundColor: c.surfaceAlt }]} onPress={() => setShown((s) => shiftMonth(s, 1))} accessibilityLabel={t('a11y.nextMonth')} accessibilityRole="button">
          <Text style={{ color: c.text, fontSize: 18 }}>›</Text>
        </Pressable>
      </View>
      <View style={styles.week}>
        {initials.map((d, i) => (
          <Text key={i} style={[styles.initial, { color: c.textMuted }]}>
            {d}
          </Text>
        ))}
      </View>
      <View style={styles.grid} testID="calendar-grid">
        {cells.map((day, i) => {
          if (day === null) return <View key={i} style={styles.cell} accessibilityElementsHidden />;
          const isSel = selected !== null && sameLocalDay(selected, shown.year, shown.month, day);
          const isToday = !isSel && sameLocalDay(today.getTime(), shown.year, shown.month, day);
          return (
            <Pressable
              key={i}
              onPress={() => pick(day)}
              accessibilityRole="button"
              accessibilityLabel={`${day} ${months[shown.month]} ${shown.year}`}
              aria-pressed={isSel}
              style={[
                styles.cell,
                styles.day,
                isSel && { backgroundColor: c.brand },
                isToday && { borderWidth: 1.5, borderColor: c.brand },
              ]}
            >
              <Text style={{ fontSize: 14, color: isSel ? '#fff' : isToday ? c.brand : c.text, fontWeight: isSel || isToday ? '700' : '400' }}>{day}</Text>
            </Pressable>
          );
        })}
      </View>
      <View style={styles.actions}>
        {selected !== null && (
          <Pressable onPress={() => onChange(selected)} style={[styles.action, { backgroundColor: c.brand }]} accessibilityRole="button">
            <Text style={{ color: '#fff', fontWeight: '700' }}>{t('common.confirm')}</Text>
          </Pressable>
        )}
        {hasValue && (
          <Pressable onPress={onClear} style={styles.action} accessibilityRole="button">
            <Text style={{ color: c.brandText, fontWeight: '700' }}>{t('calendarPicker.clear')}</Text>
          </Pressable>
        )}
        <Pressable onPress={onCancel} style={styles.action} accessibilityRole="button">
          <Text style={{ color: c.textMuted, fontWeight: '600' }}>{t('common.cancel')}</Text>
        </Pressable>
      </View>
    </View>
  );
}

const styles = StyleSheet.create({
  // Square cells stay finger-sized on a wide window.
  root: { width: '100%', maxWidth: 420, alignSelf: 'center' },
  nav: { flexDirection: 'row', alignItems: 'center', justifyContent: 'space-between', marginBottom: 12 },
  navBtn: { width: 36, height: 36, borderRadius: 18, alignItems: 'center', justifyContent: 'center' },
  month: { fontSize: 15, fontWeight: '700' },
  week: { flexDirection: 'row' },
  initial: { width: `${100 / 7}%`, textAlign: 'center', fontSize: 12, fontWeight: '600', paddingVertical: 6 },
  grid: { flexDirection: 'row', flexWrap: 'wrap' },
  cell: { width: `${100 / 7}%`, aspectRatio: 1 },
  day: { alignItems: 'center', justifyContent: 'center', borderRadius: 20 },
  actions: { flexDirection: 'row', justifyContent: 'flex-end', gap: 8, marginTop: 16 },
  action: { paddingHorizontal: 14, paddingVertical: 8, borderRadius: 8 },
});

export default CalendarPicker;
